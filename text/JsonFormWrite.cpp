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

void appendQuoted(std::string& Out, std::string_view Text) {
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
std::optional<std::string> floatText(std::string_view Bytes) {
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
  explicit TStreamToJson(std::string_view Stream) : S(Stream) {}

  std::string run() {
    if (S.empty()) RaiseInvalidStream("the stream is empty");
    Out += '{';
    TFrame root;
    root.Root = true;
    openNode(root, S.size());
    while (!Stack.empty()) step();
    Out += '\n';
    return std::move(Out);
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
                               std::to_string(Pos) + ")");
  }

  uint8_t byteAt(size_t Offset) const { return detail::StreamByteAt(S, Offset); }
  int32_t int32At(size_t Offset) const { return detail::StreamInt32At(S, Offset); }
  // The end of a string value at `Offset` below `Limit`, or 0 when none fits there.
  size_t stringEnd(size_t Offset, size_t Limit) const {
    return detail::StreamStringEnd(S, Offset, Limit);
  }

  // The text of the string value [Offset, End) when the writer would store that text in
  // exactly these bytes and JSON can carry it.
  std::optional<std::string_view> canonicalText(size_t Offset, size_t End) const {
    const uint8_t tag = byteAt(Offset);
    const size_t header = tag == vaNull ? 1 : tag == vaString ? 2 : 5;
    const std::string_view text = S.substr(Offset + header, End - Offset - header);
    const bool canonical = tag == vaNull     ? text.empty()
                           : tag == vaString ? !text.empty()
                                             : text.size() > 255;
    if (!canonical || !isUtf8(text)) return std::nullopt;
    return text;
  }

  void newline(unsigned Level) {
    Out += '\n';
    Out.append(2 * std::min(Level, kMaxIndent), ' ');
  }
  void key(const char* Name) {
    if (Out.back() != '{') Out += ',';
    newline(Stack.back().Level);
    Out += '"';
    Out += Name;
    Out += "\": ";
  }
  void closeArray(bool AnyElement, unsigned Level) {
    if (AnyElement) newline(Level);
    Out += ']';
  }
  void closeObject() {
    const unsigned level = Stack.back().Level;
    Stack.pop_back();
    if (Out.back() != '{') newline(level - 1);
    Out += '}';
  }

  // Opens a node whose "{" (and "class") is written; an empty body closes it at once.
  void openNode(TFrame Node, size_t Limit) {
    assert(Pos <= Limit && Limit <= S.size() &&
           "a node's frame lies inside the stream, the cursor inside it");
    Node.Kind = TKind::Node;
    Stack.push_back(Node);
    if (Limit - Pos < 4) RaiseInvalidStream("a body length runs past the end of its frame");
    const int32_t length = int32At(Pos);
    if (length > 0 && Limit - Pos - 4 < static_cast<size_t>(length)) {
      RaiseInvalidStream("the body length " + std::to_string(length) + " exceeds the " +
                         std::to_string(Limit - Pos - 4) + " bytes left in its frame");
    }
    Pos += 4;
    if (length <= 0) {
      if (length < 0) {
        key("bodyLength");
        Out += std::to_string(length);
      }
      Stack.back().Start = Stack.back().End = Pos;
      Stack.back().Phase = TPhase::Rest;
      return;
    }
    Stack.back().Start = Pos;
    Stack.back().End = Pos + static_cast<size_t>(length);
    key("properties");
    Out += '[';
  }

  void step() {
    switch (Stack.back().Kind) {
      case TKind::Node:
        return nodeStep();
      case TKind::Collection:
        return collectionStep();
      case TKind::Record:
        Stack.pop_back();
        Out += '}';
        return;
    }
  }

  // The end of the record at the cursor, or 0 when no record stands there: tag 6, an
  // identifier, an end offset within the rest of the body.
  size_t recordEnd(const TFrame& F) const {
    if (F.End - Pos < 2 || byteAt(Pos) != vaString) return 0;
    const size_t length = byteAt(Pos + 1);
    if (length == 0 || F.End - Pos < 2 + length + 4 ||
        !detail::IsIdentifier(S.substr(Pos + 2, length))) {
      return 0;
    }
    const int32_t endOffset = int32At(Pos + 2 + length);
    if (endOffset < 0) return 0;
    const size_t end = F.Start + static_cast<size_t>(endOffset);
    return end >= Pos + 2 + length + 4 && end <= F.End ? end : 0;
  }

  void nodeStep() {
    TFrame& f = Stack.back();
    switch (f.Phase) {
      case TPhase::Records:
        if (const size_t end = recordEnd(f)) return record(end);
        closeArray(f.AnyElement, f.Level);
        f.Phase = f.TreeNode ? TPhase::ListBody : TPhase::Rest;
        return;
      case TPhase::ListBody:
        return listBody();
      case TPhase::Children:
        return nextChild();
      case TPhase::Rest:
        if (Pos < f.End) {
          key("rest");
          Out += '"' + hexOf(S.substr(Pos, f.End - Pos)) + '"';
          Pos = f.End;
        }
        if (f.Root && Pos < S.size()) {
          key("trailing");
          Out += '"' + hexOf(S.substr(Pos)) + '"';
          Pos = S.size();
        }
        return closeObject();
    }
  }

  void record(size_t End) {
    TFrame& f = Stack.back();
    if (f.AnyElement) Out += ',';
    f.AnyElement = true;
    newline(f.Level + 1);
    const size_t length = byteAt(Pos + 1);
    Out += "{\"name\": ";
    appendQuoted(Out, S.substr(Pos + 2, length));
    Pos += 2 + length + 4;
    value(End);
  }

  void tagged(const char* Tag) {
    Out += ", \"tag\": \"";
    Out += Tag;
    Out += "\", \"value\": ";
  }

  bool fitsCollection(size_t End) const {
    const size_t size = End - Pos;
    const int32_t count = int32At(Pos + 1);
    if (count < 0 || (size - 5) / 4 < static_cast<size_t>(count)) return false;
    size_t at = Pos + 5;
    for (int32_t i = 0; i < count; ++i) {
      if (End - at < 4) return false;
      const int32_t length = int32At(at);
      at += 4;
      if (length > 0) {
        if (End - at < static_cast<size_t>(length)) return false;
        at += static_cast<size_t>(length);
      }
    }
    return at == End;
  }

  void value(size_t End) {
    const size_t size = End - Pos;
    const uint8_t tag = size > 0 ? byteAt(Pos) : 0;
    if (size >= 5 && tag == vaTrue) {
      const int32_t length = int32At(Pos + 1);
      if ((length <= 0 && size == 5) || (length > 0 && static_cast<size_t>(length) == size - 5)) {
        tagged("object");
        Out += '{';
        ++Pos;
        const unsigned level = Stack.back().Level + 2;
        pushRecord(End);
        TFrame object;
        object.TreeNode = false;
        object.Level = level;
        return openNode(object, End);
      }
    }
    if (size >= 5 && tag == vaCollection && fitsCollection(End)) {
      tagged("collection");
      Out += '[';
      const unsigned level = Stack.back().Level + 1;
      pushRecord(End);
      TFrame items;
      items.Level = level;
      items.Kind = TKind::Collection;
      items.End = End;
      items.Remaining = int32At(Pos + 1);
      Pos += 5;
      Stack.push_back(items);
      return;
    }
    scalar(End);
    Out += '}';
    Pos = End;
  }

  void pushRecord(size_t End) {
    TFrame r;
    r.Kind = TKind::Record;
    r.End = End;
    Stack.push_back(r);
  }

  void scalar(size_t End) {
    const std::string_view v = S.substr(Pos, End - Pos);
    const uint8_t tag = v.empty() ? 0 : byteAt(Pos);
    if (!v.empty() && stringEnd(Pos, End) == End) {
      if (const auto text = canonicalText(Pos, End)) {
        tagged("string");
        return appendQuoted(Out, *text);
      }
    }
    if (v.size() == 1 && tag == vaNil) {
      tagged("nil");
      Out += "null";
      return;
    }
    if (tag == vaSet && setMembers(End)) return;
    switch (v.size()) {
      case 1:
        tagged("byte");
        Out += std::to_string(tag);
        return;
      case 2:
        tagged("word");
        Out += std::to_string(detail::StreamUInt16At(S, Pos));
        return;
      case 4:
        tagged("integer");
        Out += std::to_string(int32At(Pos));
        return;
      case detail::kExtendedSize:
        if (const auto text = floatText(v)) {
          tagged("float");
          return appendQuoted(Out, *text);
        }
        break;
      default:
        break;
    }
    tagged("bytes");
    appendQuoted(Out, hexOf(v));
  }

  // Writes the set value [Pos, End) when it is a list of identifiers ended by tag 0.
  bool setMembers(size_t End) {
    std::vector<std::string_view> members;
    for (size_t at = Pos + 1; at < End;) {
      const size_t next = stringEnd(at, End);
      if (next == 0) return false;
      const auto text = canonicalText(at, next);
      if (!text) return false;
      if (text->empty()) {
        if (next != End) return false;
        tagged("set");
        Out += '[';
        for (size_t i = 0; i < members.size(); ++i) {
          if (i > 0) Out += ", ";
          appendQuoted(Out, members[i]);
        }
        Out += ']';
        return true;
      }
      if (!detail::IsIdentifier(*text)) return false;
      members.push_back(*text);
      at = next;
    }
    return false;
  }

  void listBody() {
    TFrame& f = Stack.back();
    f.Phase = TPhase::Rest;
    if (f.End - Pos < 4) return;
    const int32_t count = int32At(Pos);
    Pos += 4;
    if (count < 0) {
      key("count");
      Out += std::to_string(count);
    }
    key("children");
    Out += '[';
    f.Phase = TPhase::Children;
    f.Remaining = count < 0 ? 0 : count;
    f.AnyElement = false;
  }

  void nextChild() {
    TFrame& f = Stack.back();
    if (f.Remaining == 0) {
      closeArray(f.AnyElement, f.Level);
      f.Phase = TPhase::Rest;
      return;
    }
    --f.Remaining;
    if (f.AnyElement) Out += ',';
    f.AnyElement = true;
    const size_t limit = f.End;
    const size_t end = stringEnd(Pos, limit);
    if (end == 0) RaiseInvalidStream("a child's class name is missing or is no string value");
    newline(f.Level + 1);
    Out += '{';
    const auto text = canonicalText(Pos, end);
    TFrame child;
    child.Level = f.Level + 2;
    Stack.push_back(child);  // for the indentation of the key
    if (text) {
      key("class");
      appendQuoted(Out, *text);
    } else {
      key("classBytes");
      Out += '"' + hexOf(S.substr(Pos, end - Pos)) + '"';
    }
    Stack.pop_back();
    Pos = end;
    openNode(child, limit);
  }

  void collectionStep() {
    TFrame& f = Stack.back();
    if (f.Remaining == 0) {
      const bool any = f.AnyElement;
      const unsigned level = f.Level;
      Stack.pop_back();
      return closeArray(any, level);
    }
    --f.Remaining;
    if (f.AnyElement) Out += ',';
    f.AnyElement = true;
    const size_t limit = f.End;
    newline(f.Level + 1);
    Out += '{';
    TFrame item;
    item.TreeNode = false;
    item.Level = f.Level + 2;
    openNode(item, limit);
  }

  std::string_view S;
  size_t Pos = 0;
  std::string Out;
  std::vector<TFrame> Stack;
};

}  // namespace

std::string TreeStreamToJson(std::string_view Stream) {
  return TStreamToJson(Stream).run();
}

}  // namespace Treecoll
