//===- text/JsonFormWrite.cpp - A tree stream written out as its JSON form ---===//
//
// A loop over an explicit stack of frames (a node's body, a collection value, the record that
// holds an object or a collection), each step reading one part at the cursor, bounded by the
// innermost frame's end, and writing its JSON. A value's reading is chosen only where its bytes
// come back exactly from it, so the form always carries the whole stream.
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "stream/ExtendedFloat.h"
#include "text/JsonFormParts.h"
#include "text/StreamBytes.h"
#include "treecoll/Filer.h"
#include "treecoll/JsonForm.h"

namespace Treecoll {

namespace {

using namespace jsonform;

void AppendQuoted(std::string& Out, std::string_view Text) {
  Out += '"';
  for (const char ch : Text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == '"' || c == '\\') {
      Out += '\\';
      Out += ch;
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      Out += escape;
    } else {
      Out += ch;
    }
  }
  Out += '"';
}

// The shortest of a few precisions that gives the same 10 bytes back; none for values the
// decimal form cannot carry (NaNs, infinities, non-canonical encodings).
std::optional<std::string> FloatText(std::string_view Bytes) {
  const auto* raw = reinterpret_cast<const uint8_t*>(Bytes.data());
  const long double value = detail::DecodeExtended(raw);
  if (!std::isfinite(value)) return std::nullopt;
  for (const int precision : {17, 21}) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lg", precision, value);
    uint8_t back[detail::kExtendedSize];
    detail::EncodeExtended(std::strtold(text, nullptr), back);
    if (std::string_view(reinterpret_cast<const char*>(back), sizeof back) == Bytes) return text;
  }
  return std::nullopt;
}

class TStreamToJson {
 public:
  explicit TStreamToJson(std::string_view Stream) : FS(Stream) {}

  std::string Run() {
    if (FS.empty()) RaiseInvalidStream("the stream is empty");
    FOut += '{';
    TFrame root;
    root.Root = true;
    OpenNode(root, FS.size());
    while (!FStack.empty()) Step();
    FOut += '\n';
    return std::move(FOut);
  }

 private:
  enum class TKind : uint8_t { Node, Collection, Record };
  enum class TPhase : uint8_t { Records, ListBody, Children, Rest };

  struct TFrame {
    size_t Start = 0;  // a node: the first byte of its body
    size_t End = 0;
    int32_t Remaining = 0;
    TKind Kind = TKind::Node;
    TPhase Phase = TPhase::Records;
    bool TreeNode = true;  // its body may hold a tree list body
    bool Root = false;
    bool AnyElement = false;  // the JSON array open in this frame has an element
    unsigned Level = 1;       // the indentation of its keys (a node) or elements (a collection)
  };

  [[noreturn]] void RaiseInvalidStream(const std::string& What) const {
    throw ETreeCollectionError("Invalid tree stream: " + What + " (stream offset " +
                               std::to_string(FPos) + ")");
  }

  uint8_t ByteAt(size_t Offset) const { return detail::StreamByteAt(FS, Offset); }
  int32_t Int32At(size_t Offset) const { return detail::StreamInt32At(FS, Offset); }
  // The end of a string value at `Offset` below `Limit`, or 0 when none fits there.
  size_t StringEnd(size_t Offset, size_t Limit) const {
    return detail::StreamStringEnd(FS, Offset, Limit);
  }

  // The text of the string value [Offset, End) when the writer would store that text in
  // exactly these bytes and JSON can carry it.
  std::optional<std::string_view> CanonicalText(size_t Offset, size_t End) const {
    const uint8_t tag = ByteAt(Offset);
    const std::string_view text = detail::StreamStringText(FS, Offset, End);
    const bool canonical = tag == vaNull     ? text.empty()
                           : tag == vaString ? !text.empty()
                                             : text.size() > 255;
    if (!canonical || !IsUtf8(text)) return std::nullopt;
    return text;
  }

  void Newline(unsigned Level) {
    FOut += '\n';
    FOut.append(2 * std::min(Level, kMaxIndent), ' ');
  }
  void key(const char* Name) {
    if (FOut.back() != '{') FOut += ',';
    Newline(FStack.back().Level);
    FOut += '"';
    FOut += Name;
    FOut += "\": ";
  }
  void CloseArray(bool AnyElement, unsigned Level) {
    if (AnyElement) Newline(Level);
    FOut += ']';
  }
  void CloseObject() {
    const unsigned level = FStack.back().Level;
    FStack.pop_back();
    if (FOut.back() != '{') Newline(level - 1);
    FOut += '}';
  }

  // Opens a node whose "{" (and "class") is written; an empty body closes it at once.
  void OpenNode(TFrame Node, size_t Limit) {
    assert(FPos <= Limit && Limit <= FS.size() &&
           "a node's frame lies inside the stream, the cursor inside it");
    Node.Kind = TKind::Node;
    FStack.push_back(Node);
    if (Limit - FPos < 4) RaiseInvalidStream("a body length runs past the end of its frame");
    const int32_t length = Int32At(FPos);
    if (length > 0 && Limit - FPos - 4 < static_cast<size_t>(length)) {
      RaiseInvalidStream("the body length " + std::to_string(length) + " exceeds the " +
                         std::to_string(Limit - FPos - 4) + " bytes left in its frame");
    }
    FPos += 4;
    if (length <= 0) {
      if (length < 0) {
        key("bodyLength");
        FOut += std::to_string(length);
      }
      FStack.back().Start = FStack.back().End = FPos;
      FStack.back().Phase = TPhase::Rest;
      return;
    }
    FStack.back().Start = FPos;
    FStack.back().End = FPos + static_cast<size_t>(length);
    key("properties");
    FOut += '[';
  }

  void Step() {
    switch (FStack.back().Kind) {
      case TKind::Node:
        return NodeStep();
      case TKind::Collection:
        return CollectionStep();
      case TKind::Record:
        FStack.pop_back();
        FOut += '}';
        return;
    }
  }

  // The end of the record at the cursor, or 0 when no record stands there: tag 6, an
  // identifier, an end offset within the rest of the body.
  size_t RecordEnd(const TFrame& F) const {
    if (!detail::IsStreamRecordAt(FS, FPos, F.End)) return 0;
    const size_t length = ByteAt(FPos + 1);
    const int32_t endOffset = Int32At(FPos + 2 + length);
    if (endOffset < 0) return 0;
    const size_t end = F.Start + static_cast<size_t>(endOffset);
    return end >= FPos + 2 + length + 4 && end <= F.End ? end : 0;
  }

  void NodeStep() {
    TFrame& f = FStack.back();
    switch (f.Phase) {
      case TPhase::Records:
        if (const size_t end = RecordEnd(f)) return Record(end);
        CloseArray(f.AnyElement, f.Level);
        f.Phase = f.TreeNode ? TPhase::ListBody : TPhase::Rest;
        return;
      case TPhase::ListBody:
        return ListBody();
      case TPhase::Children:
        return NextChild();
      case TPhase::Rest:
        if (FPos < f.End) {
          key("rest");
          FOut += '"' + HexOf(FS.substr(FPos, f.End - FPos)) + '"';
          FPos = f.End;
        }
        if (f.Root && FPos < FS.size()) {
          key("trailing");
          FOut += '"' + HexOf(FS.substr(FPos)) + '"';
          FPos = FS.size();
        }
        return CloseObject();
    }
  }

  void Record(size_t End) {
    TFrame& f = FStack.back();
    if (f.AnyElement) FOut += ',';
    f.AnyElement = true;
    Newline(f.Level + 1);
    const size_t length = ByteAt(FPos + 1);
    FOut += "{\"name\": ";
    AppendQuoted(FOut, FS.substr(FPos + 2, length));
    FPos += 2 + length + 4;
    Value(End);
  }

  void Tagged(const char* Tag) {
    FOut += ", \"tag\": \"";
    FOut += Tag;
    FOut += "\", \"value\": ";
  }

  bool FitsCollection(size_t End) const {
    const size_t size = End - FPos;
    const int32_t count = Int32At(FPos + 1);
    if (count < 0 || (size - 5) / 4 < static_cast<size_t>(count)) return false;
    size_t at = FPos + 5;
    for (int32_t i = 0; i < count; ++i) {
      if (End - at < 4) return false;
      const int32_t length = Int32At(at);
      at += 4;
      if (length > 0) {
        if (End - at < static_cast<size_t>(length)) return false;
        at += static_cast<size_t>(length);
      }
    }
    return at == End;
  }

  void Value(size_t End) {
    const size_t size = End - FPos;
    const uint8_t tag = size > 0 ? ByteAt(FPos) : 0;
    if (detail::IsStreamObjectValue(FS, FPos, End)) {
      Tagged("object");
      FOut += '{';
      ++FPos;
      const unsigned level = FStack.back().Level + 2;
      PushRecord(End);
      TFrame object;
      object.TreeNode = false;
      object.Level = level;
      return OpenNode(object, End);
    }
    if (size >= 5 && tag == vaCollection && FitsCollection(End)) {
      Tagged("collection");
      FOut += '[';
      const unsigned level = FStack.back().Level + 1;
      PushRecord(End);
      TFrame items;
      items.Level = level;
      items.Kind = TKind::Collection;
      items.End = End;
      items.Remaining = Int32At(FPos + 1);
      FPos += 5;
      FStack.push_back(items);
      return;
    }
    Scalar(End);
    FOut += '}';
    FPos = End;
  }

  void PushRecord(size_t End) {
    TFrame r;
    r.Kind = TKind::Record;
    r.End = End;
    FStack.push_back(r);
  }

  void Scalar(size_t End) {
    const std::string_view v = FS.substr(FPos, End - FPos);
    const uint8_t tag = v.empty() ? 0 : ByteAt(FPos);
    if (!v.empty() && StringEnd(FPos, End) == End) {
      if (const auto text = CanonicalText(FPos, End)) {
        Tagged("string");
        return AppendQuoted(FOut, *text);
      }
    }
    if (v.size() == 1 && tag == vaNil) {
      Tagged("nil");
      FOut += "null";
      return;
    }
    if (tag == vaSet && SetMembers(End)) return;
    switch (v.size()) {
      case 1:
        Tagged("byte");
        FOut += std::to_string(tag);
        return;
      case 2:
        Tagged("word");
        FOut += std::to_string(detail::StreamUInt16At(FS, FPos));
        return;
      case 4:
        Tagged("integer");
        FOut += std::to_string(Int32At(FPos));
        return;
      case detail::kExtendedSize:
        if (const auto text = FloatText(v)) {
          Tagged("float");
          return AppendQuoted(FOut, *text);
        }
        break;
      default:
        break;
    }
    Tagged("bytes");
    AppendQuoted(FOut, HexOf(v));
  }

  // Writes the set value [Pos, End) when it is a list of identifiers ended by tag 0.
  bool SetMembers(size_t End) {
    std::vector<std::string_view> members;
    for (size_t at = FPos + 1; at < End;) {
      const size_t next = StringEnd(at, End);
      if (next == 0) return false;
      const auto text = CanonicalText(at, next);
      if (!text) return false;
      if (text->empty()) {
        if (next != End) return false;
        Tagged("set");
        FOut += '[';
        for (size_t i = 0; i < members.size(); ++i) {
          if (i > 0) FOut += ", ";
          AppendQuoted(FOut, members[i]);
        }
        FOut += ']';
        return true;
      }
      if (!detail::IsIdentifier(*text)) return false;
      members.push_back(*text);
      at = next;
    }
    return false;
  }

  void ListBody() {
    TFrame& f = FStack.back();
    f.Phase = TPhase::Rest;
    if (f.End - FPos < 4) return;
    const int32_t count = Int32At(FPos);
    FPos += 4;
    if (count < 0) {
      key("count");
      FOut += std::to_string(count);
    }
    key("children");
    FOut += '[';
    f.Phase = TPhase::Children;
    f.Remaining = count < 0 ? 0 : count;
    f.AnyElement = false;
  }

  void NextChild() {
    TFrame& f = FStack.back();
    if (f.Remaining == 0) {
      CloseArray(f.AnyElement, f.Level);
      f.Phase = TPhase::Rest;
      return;
    }
    --f.Remaining;
    if (f.AnyElement) FOut += ',';
    f.AnyElement = true;
    const size_t limit = f.End;
    const size_t end = StringEnd(FPos, limit);
    if (end == 0) RaiseInvalidStream("a child's class name is missing or is no string value");
    Newline(f.Level + 1);
    FOut += '{';
    const auto text = CanonicalText(FPos, end);
    TFrame child;
    child.Level = f.Level + 2;
    FStack.push_back(child);  // for the indentation of the key
    if (text) {
      key("class");
      AppendQuoted(FOut, *text);
    } else {
      key("classBytes");
      FOut += '"' + HexOf(FS.substr(FPos, end - FPos)) + '"';
    }
    FStack.pop_back();
    FPos = end;
    OpenNode(child, limit);
  }

  void CollectionStep() {
    TFrame& f = FStack.back();
    if (f.Remaining == 0) {
      const bool any = f.AnyElement;
      const unsigned level = f.Level;
      FStack.pop_back();
      return CloseArray(any, level);
    }
    --f.Remaining;
    if (f.AnyElement) FOut += ',';
    f.AnyElement = true;
    const size_t limit = f.End;
    Newline(f.Level + 1);
    FOut += '{';
    TFrame item;
    item.TreeNode = false;
    item.Level = f.Level + 2;
    OpenNode(item, limit);
  }

  std::string_view FS;
  size_t FPos = 0;
  std::string FOut;
  std::vector<TFrame> FStack;
};

}  // namespace

std::string TreeStreamToJson(std::string_view Stream) {
  return TStreamToJson(Stream).Run();
}

}  // namespace Treecoll
