//===- tools/treecoll/StreamWalker.cpp - The class-free tree stream walker ---===//
//
// A loop over an explicit stack of frames: a framed object (its records, its list body, then
// its children one by one), a collection value, and the property value that holds an object or
// a collection. Each step reads one part at the cursor, bounded by the end of the innermost
// frame, and either reports it or pushes the frame it opens.
#include "tools/treecoll/StreamWalker.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "stream/ExtendedFloat.h"
#include "text/StreamBytes.h"
#include "treecoll/Filer.h"

namespace treecoll {

TWalkError::TWalkError(size_t Offset, const std::string& Message)
    : std::runtime_error("at stream offset " + std::to_string(Offset) + ": " + Message),
      FOffset(Offset) {}

namespace {

// The value tags, as the library's reader and writer number them.
using Treecoll::vaCollection;
using Treecoll::vaLString;
using Treecoll::vaNil;
using Treecoll::vaNull;
using Treecoll::vaSet;
using Treecoll::vaString;

std::string Plural(int64_t Count, const char* One, const char* Many) {
  if (Count == 0) return std::string("no ") + Many;
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// Labels and paths grow with the depth of the stream; past a point only their tail is kept, so
// that the walk stays linear on a chain of a million nodes.
std::string Capped(std::string Text) {
  constexpr size_t kKept = 96;
  if (Text.size() <= kKept + 3) return Text;
  return "..." + Text.substr(Text.size() - kKept);
}

// The length of the UTF-8 sequence of a printable character at the start of `S`, or 0 when
// none starts there (an invalid or overlong sequence, a surrogate, a control character).
size_t PrintableSequence(std::string_view S) {
  const auto b = [&](size_t I) { return static_cast<uint8_t>(S[I]); };
  const uint8_t lead = b(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // C1 control characters
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (S.size() < length || b(1) < low || b(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return length;
}

// A string as a quoted literal: printable characters (valid UTF-8) as they are, the other bytes
// as \xHH; strings longer than `Shown` characters are cut unless `Shown` is 0.
std::string Quoted(std::string_view S, size_t Shown) {
  std::string out = "\"";
  size_t characters = 0;
  size_t i = 0;
  for (; i < S.size() && (Shown == 0 || characters < Shown); ++characters) {
    const auto c = static_cast<uint8_t>(S[i]);
    const size_t length = PrintableSequence(S.substr(i));
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (length > 0) {
      out.append(S.substr(i, length));
      i += length;
      continue;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
    ++i;
  }
  out += '"';
  if (i < S.size()) out += "... (" + std::to_string(S.size()) + " bytes)";
  return out;
}

std::string ExtendedText(std::string_view V) {
  const long double value =
      Treecoll::detail::DecodeExtended(reinterpret_cast<const uint8_t*>(V.data()));
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.18Lg", value);
  return text;
}

// A simple value: what dump says and what show prints.
struct TValueText {
  std::string Long;
  std::string Short;
  TValueForm Form = TValueForm::Other;
};

class TWalker {
 public:
  TWalker(std::string_view Stream, TStreamVisitor& Visitor, size_t ShownCharacters)
      : FS(Stream), FV(Visitor), FRows(Visitor.WantsRows()), FShown(ShownCharacters) {}

  size_t Run() {
    if (FS.empty()) RaiseWalkError("the stream is empty");
    FV.Node(0, {});
    TFrame root;
    root.TreeNode = true;
    OpenObject(std::move(root), FS.size(), [] { return std::string("the stream"); });
    while (!FStack.empty()) Step();
    if (FPos < FS.size()) {
      Emit(FPos, FS.size() - FPos, 0, TRowKind::Unread, [&] {
        return Plural(static_cast<int64_t>(FS.size() - FPos), "byte", "bytes") +
               " after the root object, not read";
      });
    }
    return FS.size() - FPos;
  }

 private:
  enum class TKind : uint8_t { Object, Collection, Value };
  enum class TPhase : uint8_t { Records, ListBody, Children, Done };

  // One level of the walk. Kept small, as a chain holds one per node; labels and paths are
  // worked out from the stack when a row needs them.
  struct TFrame {
    size_t Start = 0;  // object: the first byte of the body
    size_t End = 0;    // nothing of the frame lies at or beyond this offset
    uint32_t Depth = 0;
    uint32_t TreeDepth = 0;  // of the node that owns the frame, for `node`
    int32_t Remaining = 0;   // children or items still to read
    int32_t Index = 0;       // the index of the next of them
    int32_t OwnIndex = -1;   // a tree node's index among its siblings; -1 for the root
    TKind Kind = TKind::Object;
    TPhase Phase = TPhase::Records;
    bool TreeNode = false;  // its list body is a tree list body
    bool InValue = false;   // inside a property value: no node of the outline
    bool Item = false;      // an item of a collection value
    std::string Name;       // within a property value: "Font", "Items[2]", "Tree[0]"
  };

  [[noreturn]] void RaiseWalkError(const std::string& Message) const {
    throw TWalkError(FPos, Message);
  }

  // Reports a row; its meaning is worked out only for a visitor that takes rows.
  template <class TMeaning>
  void Emit(size_t Offset, size_t Size, unsigned Depth, TRowKind Kind, const TMeaning& Meaning) {
    if (FRows) FV.Row(TStreamRow{Offset, Size, Depth, Kind, Meaning()});
  }

  uint8_t ByteAt(size_t Offset) const { return Treecoll::detail::StreamByteAt(FS, Offset); }
  int32_t Int32At(size_t Offset) const { return Treecoll::detail::StreamInt32At(FS, Offset); }
  // The end of a string value at `Offset` below `Limit`, or 0 when none fits there.
  size_t StringEnd(size_t Offset, size_t Limit) const {
    return Treecoll::detail::StreamStringEnd(FS, Offset, Limit);
  }

  // The characters of the string value spanning [Offset, End).
  std::string_view StringText(size_t Offset, size_t End) const {
    return Treecoll::detail::StreamStringText(FS, Offset, End);
  }

  // A property record starts at the cursor: tag 6, an identifier, room for the end offset.
  bool RecordAhead(size_t Limit) const {
    return Treecoll::detail::IsStreamRecordAt(FS, FPos, Limit);
  }

  // "the root", "node 0.1", "object Font", "item Items[2]"; deep node paths keep their tail.
  std::string Label(size_t At) const {
    const TFrame& f = FStack[At];
    if (!f.TreeNode) return (f.Item ? "item " : "object ") + f.Name;
    if (f.OwnIndex < 0) return "the root";
    constexpr size_t kShownLevels = 8;
    int32_t indices[kShownLevels];
    size_t levels = 0;
    size_t i = At;
    while (levels < kShownLevels && FStack[i].TreeNode && FStack[i].OwnIndex >= 0) {
      indices[levels++] = FStack[i--].OwnIndex;
    }
    std::string path = "node ";
    if (levels == kShownLevels && FStack[i].TreeNode && FStack[i].OwnIndex >= 0) path += "...";
    if (!FStack[i].TreeNode) path += FStack[i].Name + ".";
    for (size_t k = levels; k-- > 0;) {
      path += std::to_string(indices[k]);
      if (k > 0) path += '.';
    }
    return path;
  }

  std::string TopLabel() const { return Label(FStack.size() - 1); }

  // The property path prefix of the values inside an object frame.
  static std::string Prefix(const TFrame& F) { return F.Name.empty() ? "" : F.Name + "."; }

  // Pushes a framed object and reads its body length; an empty body pops it again at once
  // (the reader leaves such an object as it was).
  template <class TWithin>
  void OpenObject(TFrame Object, size_t Limit, const TWithin& Within) {
    assert(FPos <= Limit && Limit <= FS.size() &&
           "an object's frame lies inside the stream, the cursor inside it");
    Object.Kind = TKind::Object;
    FStack.push_back(std::move(Object));
    if (Limit - FPos < 4) {
      RaiseWalkError("the body length of " + TopLabel() + " runs past the end of " + Within());
    }
    const int32_t length = Int32At(FPos);
    const auto what = [&] {
      return "body length of " + TopLabel() + ": " + std::to_string(length);
    };
    TFrame& f = FStack.back();
    if (length <= 0) {
      Emit(FPos, 4, f.Depth, TRowKind::BodyLength,
           [&] { return what() + " (empty: the reader leaves the object as it was)"; });
      FPos += 4;
      FStack.pop_back();
      return;
    }
    if (Limit - FPos - 4 < static_cast<size_t>(length)) {
      RaiseWalkError("the " + what() + " exceeds the " + std::to_string(Limit - FPos - 4) +
                     " bytes left in " + Within());
    }
    Emit(FPos, 4, f.Depth, TRowKind::BodyLength, what);
    FPos += 4;
    f.Start = FPos;
    f.End = FPos + static_cast<size_t>(length);
  }

  void Step() {
    switch (FStack.back().Kind) {
      case TKind::Object:
        return ObjectStep();
      case TKind::Collection:
        return CollectionStep();
      case TKind::Value:
        return ValueStep();
    }
  }

  void ObjectStep() {
    TFrame& f = FStack.back();
    switch (f.Phase) {
      case TPhase::Records:
        if (RecordAhead(f.End)) return Record();
        f.Phase = TPhase::ListBody;
        return;
      case TPhase::ListBody:
        f.Phase = TPhase::Done;
        return f.TreeNode ? TreeListBody() : OtherListBody();
      case TPhase::Children:
        return NextChild();
      case TPhase::Done:
        if (FPos < f.End) {
          Emit(FPos, f.End - FPos, f.Depth, TRowKind::Unread, [&] {
            return Plural(static_cast<int64_t>(f.End - FPos), "byte", "bytes") +
                   " left in the body of " + TopLabel() + ", dropped by the reader";
          });
          FPos = f.End;
        }
        FStack.pop_back();
        return;
    }
  }

  void Record() {
    const TFrame& f = FStack.back();
    const size_t length = ByteAt(FPos + 1);
    const std::string name(FS.substr(FPos + 2, length));
    Emit(FPos, 2 + length, f.Depth, TRowKind::Name, [&] { return "name " + name; });
    FPos += 2 + length;
    const int32_t endOffset = Int32At(FPos);
    Emit(FPos, 4, f.Depth, TRowKind::EndOffset,
         [&] { return "end offset " + std::to_string(endOffset); });
    if (endOffset < 0 || f.Start + static_cast<size_t>(endOffset) < FPos + 4 ||
        static_cast<size_t>(endOffset) > f.End - f.Start) {
      RaiseWalkError("end offset " + std::to_string(endOffset) + " of " + name + " lies outside " +
                     std::to_string(FPos + 4 - f.Start) + " to " + std::to_string(f.End - f.Start) +
                     ", the rest of the body of " + TopLabel());
    }
    FPos += 4;
    Value(name, f.Start + static_cast<size_t>(endOffset));
  }

  void Value(const std::string& Name, size_t End) {
    const TFrame& f = FStack.back();
    const std::string path = Prefix(f) + Name;
    const size_t size = End - FPos;
    const uint32_t depth = f.Depth;
    const uint32_t treeDepth = f.TreeDepth;
    if (Treecoll::detail::IsStreamObjectValue(FS, FPos, End)) {
      Emit(FPos, 1, depth, TRowKind::Value, [&] { return Name + " value: an object (tag 09)"; });
      ++FPos;
      PushValue(End, depth, treeDepth);
      TFrame object;
      object.Depth = depth + 1;
      object.TreeDepth = treeDepth;
      object.Name = Capped(path);
      object.InValue = true;
      OpenObject(std::move(object), End, [&] { return "the value of " + path; });
      return;
    }
    if (size >= 5 && ByteAt(FPos) == vaCollection) {
      const int32_t count = Int32At(FPos + 1);
      if (count >= 0 && (size - 5) / 4 >= static_cast<size_t>(count)) {
        Emit(FPos, 1, depth, TRowKind::Value,
             [&] { return Name + " value: a collection (tag 0E)"; });
        Emit(FPos + 1, 4, depth, TRowKind::Count,
             [&] { return path + " has " + Plural(count, "item", "items"); });
        FPos += 5;
        PushValue(End, depth, treeDepth);
        TFrame items;
        items.Kind = TKind::Collection;
        items.End = End;
        items.Depth = depth + 1;
        items.TreeDepth = treeDepth;
        items.Name = Capped(path);
        items.Remaining = count;
        FStack.push_back(std::move(items));
        return;
      }
    }
    const TValueText text = SimpleValue(FPos, End);
    Emit(FPos, size, depth, TRowKind::Value, [&] { return Name + " value: " + text.Long; });
    FV.Property(path, text.Short, text.Form);
    FPos = End;
  }

  void PushValue(size_t End, uint32_t Depth, uint32_t TreeDepth) {
    TFrame value;
    value.Kind = TKind::Value;
    value.End = End;
    value.Depth = Depth;
    value.TreeDepth = TreeDepth;
    FStack.push_back(std::move(value));
  }

  TValueText SimpleValue(size_t Begin, size_t End) const {
    const std::string_view v = FS.substr(Begin, End - Begin);
    if (v.empty()) return {"none (no value bytes)", "(none)"};
    const uint8_t tag = ByteAt(Begin);
    if ((tag == vaString || tag == vaLString) && StringEnd(Begin, End) == End) {
      const std::string text = Quoted(StringText(Begin, End), FShown);
      return {std::string(tag == vaString ? "string " : "long string ") + text, text,
              TValueForm::String};
    }
    if (v.size() == 1 && tag == vaNull) {
      return {"empty string (or 1-byte ordinal 0, False as a Boolean)", "\"\"", TValueForm::Byte0};
    }
    if (v.size() == 1 && tag == vaNil) return {"nil (or 1-byte ordinal 13)", "nil"};
    if (tag == vaSet) {
      if (auto members = SetMembers(Begin + 1, End)) {
        const std::string set = "[" + *members + "]";
        if (v.size() == 2) return {"empty set [] (or 2-byte ordinal 11)", set};
        return {"set " + set, set};
      }
    }
    switch (v.size()) {
      case 1: {
        std::string text = "1-byte ordinal " + std::to_string(tag);
        if (tag == 1) text += " (True as a Boolean)";
        if (tag >= 0x20 && tag < 0x7F)
          text += " ('" + std::string(1, static_cast<char>(tag)) + "')";
        return {text, std::to_string(tag), tag == 1 ? TValueForm::Byte1 : TValueForm::Ordinal};
      }
      case 2: {
        const unsigned u = Treecoll::detail::StreamUInt16At(FS, Begin);
        std::string text = "2-byte ordinal " + std::to_string(u);
        if (u >= 0x8000) text += " (" + std::to_string(static_cast<int>(u) - 0x10000) + " signed)";
        return {text, std::to_string(u), TValueForm::Ordinal};
      }
      case 4: {
        const std::string n = std::to_string(Int32At(Begin));
        return {"4-byte integer " + n, n, TValueForm::Ordinal};
      }
      case 10: {
        const std::string x = ExtendedText(v);
        return {"extended float " + x, x};
      }
      default:
        return {std::to_string(v.size()) + " bytes of an unknown form",
                "(" + std::to_string(v.size()) + " bytes)"};
    }
  }

  // The member names of a set value from `Begin` (after its tag) to exactly `End`, comma
  // separated; nothing when the bytes are no list of names ended by an empty string.
  std::optional<std::string> SetMembers(size_t Begin, size_t End) const {
    std::string members;
    for (size_t at = Begin; at < End;) {
      const size_t next = StringEnd(at, End);
      if (next == 0) return std::nullopt;
      if (ByteAt(at) == vaNull) {
        if (next != End) return std::nullopt;
        return members;
      }
      const std::string_view name = StringText(at, next);
      if (!Treecoll::detail::IsIdentifier(name)) return std::nullopt;
      if (!members.empty()) members += ",";
      members += name;
      at = next;
    }
    return std::nullopt;
  }

  void CountRow(int32_t Count, const char* One, const char* Many) {
    Emit(FPos, 4, FStack.back().Depth, TRowKind::Count, [&] {
      return TopLabel() + " has " + Plural(Count, One, Many) + (Count < 0 ? " (read as none)" : "");
    });
    FPos += 4;
  }

  // A body without records whose rest is no tree list body either holds values without names,
  // in the order of the class's properties, as an old writer stored them: only the class could
  // decode them, so they are listed as bytes and the walk goes on after the body.
  void TreeListBody() {
    const TFrame& f = FStack.back();
    const size_t left = f.End - FPos;
    const bool noRecords = FPos == f.Start;
    if (noRecords && left > 0 &&
        (left < 4 || (Int32At(FPos) > 0 && !ChildAhead(FPos + 4, f.End)))) {
      Emit(FPos, left, f.Depth, TRowKind::Unread, [&] {
        return Plural(static_cast<int64_t>(left), "byte", "bytes") + " in the body of " +
               TopLabel() +
               " that are neither property records nor a tree list body (values without names?),"
               " not decoded";
      });
      FPos = f.End;
      return;
    }
    if (f.End - FPos < 4) {
      const std::string name = TopLabel();
      RaiseWalkError("the child count of " + name + " runs past the end of the body of " + name);
    }
    StartChildren(Int32At(FPos));
  }

  // A child's class name and room for its body length lie at `At`.
  bool ChildAhead(size_t At, size_t Limit) const {
    const size_t end = StringEnd(At, Limit);
    return end != 0 && Treecoll::detail::IsIdentifier(StringText(At, end)) && Limit - end >= 4;
  }

  void StartChildren(int32_t Count) {
    CountRow(Count, "child", "children");
    TFrame& f = FStack.back();
    f.Phase = TPhase::Children;
    f.Remaining = Count;
    f.Index = 0;
  }

  // The list body of an object that is no tree node (an object value or a collection item):
  // a string list, a tree list, or bytes the walker does not recognise.
  void OtherListBody() {
    const TFrame& f = FStack.back();
    const size_t left = f.End - FPos;
    if (left == 0) return;
    if (left >= 4) {
      const int32_t count = Int32At(FPos);
      if (count >= 0 && IsStringList(count, f.End)) return StringList(count);
      if (count > 0 && left > 4) {
        const size_t save = FPos;
        FPos += 4;
        const bool className = RecordAhead(f.End);
        FPos = save;
        if (className) return StartChildren(count);
      }
    }
    Emit(FPos, left, f.Depth, TRowKind::Unread, [&] {
      return Plural(static_cast<int64_t>(left), "byte", "bytes") + " after the records of " +
             TopLabel() + ", not recognised";
    });
    FPos = f.End;
  }

  bool IsStringList(int32_t Count, size_t End) const {
    size_t at = FPos + 4;
    for (int32_t i = 0; i < Count; ++i) {
      at = StringEnd(at, End);
      if (at == 0) return false;
    }
    return at == End;
  }

  void StringList(int32_t Count) {
    CountRow(Count, "string", "strings");
    const TFrame& f = FStack.back();
    for (int32_t i = 0; i < Count; ++i) {
      const size_t end = StringEnd(FPos, f.End);
      const std::string text = Quoted(StringText(FPos, end), FShown);
      Emit(FPos, end - FPos, f.Depth, TRowKind::Item,
           [&] { return "string " + std::to_string(i) + ": " + text; });
      FV.Property(f.Name + "[" + std::to_string(i) + "]", text, TValueForm::String);
      FPos = end;
    }
  }

  void NextChild() {
    TFrame& f = FStack.back();
    if (f.Remaining <= 0) {
      f.Phase = TPhase::Done;
      return;
    }
    const size_t parentAt = FStack.size() - 1;
    const int32_t index = f.Index;
    const int32_t count = f.Index + f.Remaining;
    const size_t limit = f.End;
    const uint32_t depth = f.Depth;
    TFrame child;
    child.TreeNode = true;
    child.OwnIndex = f.Index;
    child.Depth = f.Depth + 1;
    child.TreeDepth = f.InValue ? f.TreeDepth : f.TreeDepth + 1;
    child.InValue = f.InValue;
    if (f.InValue) child.Name = Capped(f.Name + "[" + std::to_string(index) + "]");
    ++f.Index;
    --f.Remaining;
    const bool outline = !child.InValue;
    const uint32_t treeDepth = child.TreeDepth;
    FStack.push_back(std::move(child));  // for its label; its body length is read below
    const size_t end = StringEnd(FPos, limit);
    if (end == 0) {
      if (FPos >= limit) {
        RaiseWalkError("the body of " + Label(parentAt) + " ends before the class name of " +
                       TopLabel() + " (child " + std::to_string(index) + " of " +
                       std::to_string(count) + ")");
      }
      RaiseWalkError("the class name of " + TopLabel() + " is no string value");
    }
    const std::string_view className = StringText(FPos, end);
    if (className.empty()) RaiseWalkError("the class name of " + TopLabel() + " is empty");
    Emit(FPos, end - FPos, depth, TRowKind::ClassName,
         [&] { return "class name of " + TopLabel() + ": " + std::string(className); });
    FPos = end;
    if (outline) FV.Node(treeDepth, className);
    TFrame pushed = std::move(FStack.back());
    FStack.pop_back();
    OpenObject(std::move(pushed), limit, [&] { return "the body of " + Label(parentAt); });
  }

  void CollectionStep() {
    TFrame& f = FStack.back();
    if (f.Remaining <= 0) {
      FStack.pop_back();
      return;
    }
    TFrame item;
    item.Item = true;
    item.Name = Capped(f.Name + "[" + std::to_string(f.Index) + "]");
    item.Depth = f.Depth;
    item.TreeDepth = f.TreeDepth;
    item.InValue = true;
    ++f.Index;
    --f.Remaining;
    const size_t limit = f.End;
    const size_t collectionAt = FStack.size() - 1;
    OpenObject(std::move(item), limit, [&] { return "the value of " + FStack[collectionAt].Name; });
  }

  void ValueStep() {
    const TFrame& f = FStack.back();
    if (FPos != f.End) {
      RaiseWalkError(Plural(static_cast<int64_t>(f.End - FPos), "byte", "bytes") +
                     " between the end of the value and its end offset");
    }
    FStack.pop_back();
  }

  std::string_view FS;
  TStreamVisitor& FV;
  bool FRows;
  size_t FShown;
  size_t FPos = 0;
  std::vector<TFrame> FStack;
};

}  // namespace

size_t WalkTreeStream(std::string_view Stream, TStreamVisitor& Visitor, size_t ShownCharacters) {
  return TWalker(Stream, Visitor, ShownCharacters).Run();
}

}  // namespace treecoll
