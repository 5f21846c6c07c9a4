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
using Treecoll::vaTrue;

std::string plural(int64_t Count, const char* One, const char* Many) {
  if (Count == 0) return std::string("no ") + Many;
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// Labels and paths grow with the depth of the stream; past a point only their tail is kept, so
// that the walk stays linear on a chain of a million nodes.
std::string capped(std::string Text) {
  constexpr size_t kKept = 96;
  if (Text.size() <= kKept + 3) return Text;
  return "..." + Text.substr(Text.size() - kKept);
}

// The length of the UTF-8 sequence of a printable character at the start of `S`, or 0 when
// none starts there (an invalid or overlong sequence, a surrogate, a control character).
size_t printableSequence(std::string_view S) {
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
std::string quoted(std::string_view S, size_t Shown) {
  std::string out = "\"";
  size_t characters = 0;
  size_t i = 0;
  for (; i < S.size() && (Shown == 0 || characters < Shown); ++characters) {
    const auto c = static_cast<uint8_t>(S[i]);
    const size_t length = printableSequence(S.substr(i));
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

std::string extendedText(std::string_view V) {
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
      : S(Stream), V(Visitor), Rows(Visitor.wantsRows()), Shown(ShownCharacters) {}

  size_t run() {
    if (S.empty()) RaiseWalkError("the stream is empty");
    V.node(0, {});
    TFrame root;
    root.TreeNode = true;
    openObject(std::move(root), S.size(), [] { return std::string("the stream"); });
    while (!Stack.empty()) step();
    if (Pos < S.size()) {
      emit(Pos, S.size() - Pos, 0, TRowKind::Unread, [&] {
        return plural(static_cast<int64_t>(S.size() - Pos), "byte", "bytes") +
               " after the root object, not read";
      });
    }
    return S.size() - Pos;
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
    throw TWalkError(Pos, Message);
  }

  // Reports a row; its meaning is worked out only for a visitor that takes rows.
  template <class TMeaning>
  void emit(size_t Offset, size_t Size, unsigned Depth, TRowKind Kind, const TMeaning& Meaning) {
    if (Rows) V.row(TStreamRow{Offset, Size, Depth, Kind, Meaning()});
  }

  uint8_t byteAt(size_t Offset) const { return Treecoll::detail::StreamByteAt(S, Offset); }
  int32_t int32At(size_t Offset) const { return Treecoll::detail::StreamInt32At(S, Offset); }
  // The end of a string value at `Offset` below `Limit`, or 0 when none fits there.
  size_t stringEnd(size_t Offset, size_t Limit) const {
    return Treecoll::detail::StreamStringEnd(S, Offset, Limit);
  }

  // The characters of the string value spanning [Offset, End).
  std::string_view stringText(size_t Offset, size_t End) const {
    const uint8_t tag = byteAt(Offset);
    const size_t header = tag == vaNull ? 1 : tag == vaString ? 2 : 5;
    return S.substr(Offset + header, End - Offset - header);
  }

  // A property record starts at the cursor: tag 6, an identifier, room for the end offset.
  bool recordAhead(size_t Limit) const {
    if (Limit - Pos < 2 || byteAt(Pos) != vaString) return false;
    const size_t length = byteAt(Pos + 1);
    return length > 0 && Limit - Pos >= 2 + length + 4 &&
           Treecoll::detail::IsIdentifier(S.substr(Pos + 2, length));
  }

  // "the root", "node 0.1", "object Font", "item Items[2]"; deep node paths keep their tail.
  std::string label(size_t At) const {
    const TFrame& f = Stack[At];
    if (!f.TreeNode) return (f.Item ? "item " : "object ") + f.Name;
    if (f.OwnIndex < 0) return "the root";
    constexpr size_t kShownLevels = 8;
    int32_t indices[kShownLevels];
    size_t levels = 0;
    size_t i = At;
    while (levels < kShownLevels && Stack[i].TreeNode && Stack[i].OwnIndex >= 0) {
      indices[levels++] = Stack[i--].OwnIndex;
    }
    std::string path = "node ";
    if (levels == kShownLevels && Stack[i].TreeNode && Stack[i].OwnIndex >= 0) path += "...";
    if (!Stack[i].TreeNode) path += Stack[i].Name + ".";
    for (size_t k = levels; k-- > 0;) {
      path += std::to_string(indices[k]);
      if (k > 0) path += '.';
    }
    return path;
  }

  std::string topLabel() const { return label(Stack.size() - 1); }

  // The property path prefix of the values inside an object frame.
  static std::string prefix(const TFrame& F) { return F.Name.empty() ? "" : F.Name + "."; }

  // Pushes a framed object and reads its body length; an empty body pops it again at once
  // (the reader leaves such an object as it was).
  template <class TWithin>
  void openObject(TFrame Object, size_t Limit, const TWithin& Within) {
    assert(Pos <= Limit && Limit <= S.size() &&
           "an object's frame lies inside the stream, the cursor inside it");
    Object.Kind = TKind::Object;
    Stack.push_back(std::move(Object));
    if (Limit - Pos < 4) {
      RaiseWalkError("the body length of " + topLabel() + " runs past the end of " + Within());
    }
    const int32_t length = int32At(Pos);
    const auto what = [&] {
      return "body length of " + topLabel() + ": " + std::to_string(length);
    };
    TFrame& f = Stack.back();
    if (length <= 0) {
      emit(Pos, 4, f.Depth, TRowKind::BodyLength,
           [&] { return what() + " (empty: the reader leaves the object as it was)"; });
      Pos += 4;
      Stack.pop_back();
      return;
    }
    if (Limit - Pos - 4 < static_cast<size_t>(length)) {
      RaiseWalkError("the " + what() + " exceeds the " + std::to_string(Limit - Pos - 4) +
                     " bytes left in " + Within());
    }
    emit(Pos, 4, f.Depth, TRowKind::BodyLength, what);
    Pos += 4;
    f.Start = Pos;
    f.End = Pos + static_cast<size_t>(length);
  }

  void step() {
    switch (Stack.back().Kind) {
      case TKind::Object:
        return objectStep();
      case TKind::Collection:
        return collectionStep();
      case TKind::Value:
        return valueStep();
    }
  }

  void objectStep() {
    TFrame& f = Stack.back();
    switch (f.Phase) {
      case TPhase::Records:
        if (recordAhead(f.End)) return record();
        f.Phase = TPhase::ListBody;
        return;
      case TPhase::ListBody:
        f.Phase = TPhase::Done;
        return f.TreeNode ? treeListBody() : otherListBody();
      case TPhase::Children:
        return nextChild();
      case TPhase::Done:
        if (Pos < f.End) {
          emit(Pos, f.End - Pos, f.Depth, TRowKind::Unread, [&] {
            return plural(static_cast<int64_t>(f.End - Pos), "byte", "bytes") +
                   " left in the body of " + topLabel() + ", dropped by the reader";
          });
          Pos = f.End;
        }
        Stack.pop_back();
        return;
    }
  }

  void record() {
    const TFrame& f = Stack.back();
    const size_t length = byteAt(Pos + 1);
    const std::string name(S.substr(Pos + 2, length));
    emit(Pos, 2 + length, f.Depth, TRowKind::Name, [&] { return "name " + name; });
    Pos += 2 + length;
    const int32_t endOffset = int32At(Pos);
    emit(Pos, 4, f.Depth, TRowKind::EndOffset,
         [&] { return "end offset " + std::to_string(endOffset); });
    if (endOffset < 0 || f.Start + static_cast<size_t>(endOffset) < Pos + 4 ||
        static_cast<size_t>(endOffset) > f.End - f.Start) {
      RaiseWalkError("end offset " + std::to_string(endOffset) + " of " + name + " lies outside " +
                     std::to_string(Pos + 4 - f.Start) + " to " + std::to_string(f.End - f.Start) +
                     ", the rest of the body of " + topLabel());
    }
    Pos += 4;
    value(name, f.Start + static_cast<size_t>(endOffset));
  }

  void value(const std::string& Name, size_t End) {
    const TFrame& f = Stack.back();
    const std::string path = prefix(f) + Name;
    const size_t size = End - Pos;
    const uint32_t depth = f.Depth;
    const uint32_t treeDepth = f.TreeDepth;
    if (size >= 5 && byteAt(Pos) == vaTrue) {
      const int32_t length = int32At(Pos + 1);
      if ((length <= 0 && size == 5) || (length > 0 && static_cast<size_t>(length) == size - 5)) {
        emit(Pos, 1, depth, TRowKind::Value, [&] { return Name + " value: an object (tag 09)"; });
        ++Pos;
        pushValue(End, depth, treeDepth);
        TFrame object;
        object.Depth = depth + 1;
        object.TreeDepth = treeDepth;
        object.Name = capped(path);
        object.InValue = true;
        openObject(std::move(object), End, [&] { return "the value of " + path; });
        return;
      }
    }
    if (size >= 5 && byteAt(Pos) == vaCollection) {
      const int32_t count = int32At(Pos + 1);
      if (count >= 0 && (size - 5) / 4 >= static_cast<size_t>(count)) {
        emit(Pos, 1, depth, TRowKind::Value,
             [&] { return Name + " value: a collection (tag 0E)"; });
        emit(Pos + 1, 4, depth, TRowKind::Count,
             [&] { return path + " has " + plural(count, "item", "items"); });
        Pos += 5;
        pushValue(End, depth, treeDepth);
        TFrame items;
        items.Kind = TKind::Collection;
        items.End = End;
        items.Depth = depth + 1;
        items.TreeDepth = treeDepth;
        items.Name = capped(path);
        items.Remaining = count;
        Stack.push_back(std::move(items));
        return;
      }
    }
    const TValueText text = simpleValue(Pos, End);
    emit(Pos, size, depth, TRowKind::Value, [&] { return Name + " value: " + text.Long; });
    V.property(path, text.Short, text.Form);
    Pos = End;
  }

  void pushValue(size_t End, uint32_t Depth, uint32_t TreeDepth) {
    TFrame value;
    value.Kind = TKind::Value;
    value.End = End;
    value.Depth = Depth;
    value.TreeDepth = TreeDepth;
    Stack.push_back(std::move(value));
  }

  TValueText simpleValue(size_t Begin, size_t End) const {
    const std::string_view v = S.substr(Begin, End - Begin);
    if (v.empty()) return {"none (no value bytes)", "(none)"};
    const uint8_t tag = byteAt(Begin);
    if ((tag == vaString || tag == vaLString) && stringEnd(Begin, End) == End) {
      const std::string text = quoted(stringText(Begin, End), Shown);
      return {std::string(tag == vaString ? "string " : "long string ") + text, text,
              TValueForm::String};
    }
    if (v.size() == 1 && tag == vaNull) {
      return {"empty string (or 1-byte ordinal 0, False as a Boolean)", "\"\"", TValueForm::Byte0};
    }
    if (v.size() == 1 && tag == vaNil) return {"nil (or 1-byte ordinal 13)", "nil"};
    if (tag == vaSet) {
      if (auto members = setMembers(Begin + 1, End)) {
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
        const unsigned u = Treecoll::detail::StreamUInt16At(S, Begin);
        std::string text = "2-byte ordinal " + std::to_string(u);
        if (u >= 0x8000) text += " (" + std::to_string(static_cast<int>(u) - 0x10000) + " signed)";
        return {text, std::to_string(u), TValueForm::Ordinal};
      }
      case 4: {
        const std::string n = std::to_string(int32At(Begin));
        return {"4-byte integer " + n, n, TValueForm::Ordinal};
      }
      case 10: {
        const std::string x = extendedText(v);
        return {"extended float " + x, x};
      }
      default:
        return {std::to_string(v.size()) + " bytes of an unknown form",
                "(" + std::to_string(v.size()) + " bytes)"};
    }
  }

  // The member names of a set value from `Begin` (after its tag) to exactly `End`, comma
  // separated; nothing when the bytes are no list of names ended by an empty string.
  std::optional<std::string> setMembers(size_t Begin, size_t End) const {
    std::string members;
    for (size_t at = Begin; at < End;) {
      const size_t next = stringEnd(at, End);
      if (next == 0) return std::nullopt;
      if (byteAt(at) == vaNull) {
        if (next != End) return std::nullopt;
        return members;
      }
      const std::string_view name = stringText(at, next);
      if (!Treecoll::detail::IsIdentifier(name)) return std::nullopt;
      if (!members.empty()) members += ",";
      members += name;
      at = next;
    }
    return std::nullopt;
  }

  void countRow(int32_t Count, const char* One, const char* Many) {
    emit(Pos, 4, Stack.back().Depth, TRowKind::Count, [&] {
      return topLabel() + " has " + plural(Count, One, Many) + (Count < 0 ? " (read as none)" : "");
    });
    Pos += 4;
  }

  // A body without records whose rest is no tree list body either holds values without names,
  // in the order of the class's properties, as an old writer stored them: only the class could
  // decode them, so they are listed as bytes and the walk goes on after the body.
  void treeListBody() {
    const TFrame& f = Stack.back();
    const size_t left = f.End - Pos;
    const bool noRecords = Pos == f.Start;
    if (noRecords && left > 0 && (left < 4 || (int32At(Pos) > 0 && !childAhead(Pos + 4, f.End)))) {
      emit(Pos, left, f.Depth, TRowKind::Unread, [&] {
        return plural(static_cast<int64_t>(left), "byte", "bytes") + " in the body of " +
               topLabel() +
               " that are neither property records nor a tree list body (values without names?),"
               " not decoded";
      });
      Pos = f.End;
      return;
    }
    if (f.End - Pos < 4) {
      const std::string name = topLabel();
      RaiseWalkError("the child count of " + name + " runs past the end of the body of " + name);
    }
    startChildren(int32At(Pos));
  }

  // A child's class name and room for its body length lie at `At`.
  bool childAhead(size_t At, size_t Limit) const {
    const size_t end = stringEnd(At, Limit);
    return end != 0 && Treecoll::detail::IsIdentifier(stringText(At, end)) && Limit - end >= 4;
  }

  void startChildren(int32_t Count) {
    countRow(Count, "child", "children");
    TFrame& f = Stack.back();
    f.Phase = TPhase::Children;
    f.Remaining = Count;
    f.Index = 0;
  }

  // The list body of an object that is no tree node (an object value or a collection item):
  // a string list, a tree list, or bytes the walker does not recognise.
  void otherListBody() {
    const TFrame& f = Stack.back();
    const size_t left = f.End - Pos;
    if (left == 0) return;
    if (left >= 4) {
      const int32_t count = int32At(Pos);
      if (count >= 0 && isStringList(count, f.End)) return stringList(count);
      if (count > 0 && left > 4) {
        const size_t save = Pos;
        Pos += 4;
        const bool className = recordAhead(f.End);
        Pos = save;
        if (className) return startChildren(count);
      }
    }
    emit(Pos, left, f.Depth, TRowKind::Unread, [&] {
      return plural(static_cast<int64_t>(left), "byte", "bytes") + " after the records of " +
             topLabel() + ", not recognised";
    });
    Pos = f.End;
  }

  bool isStringList(int32_t Count, size_t End) const {
    size_t at = Pos + 4;
    for (int32_t i = 0; i < Count; ++i) {
      at = stringEnd(at, End);
      if (at == 0) return false;
    }
    return at == End;
  }

  void stringList(int32_t Count) {
    countRow(Count, "string", "strings");
    const TFrame& f = Stack.back();
    for (int32_t i = 0; i < Count; ++i) {
      const size_t end = stringEnd(Pos, f.End);
      const std::string text = quoted(stringText(Pos, end), Shown);
      emit(Pos, end - Pos, f.Depth, TRowKind::Item,
           [&] { return "string " + std::to_string(i) + ": " + text; });
      V.property(f.Name + "[" + std::to_string(i) + "]", text, TValueForm::String);
      Pos = end;
    }
  }

  void nextChild() {
    TFrame& f = Stack.back();
    if (f.Remaining <= 0) {
      f.Phase = TPhase::Done;
      return;
    }
    const size_t parentAt = Stack.size() - 1;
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
    if (f.InValue) child.Name = capped(f.Name + "[" + std::to_string(index) + "]");
    ++f.Index;
    --f.Remaining;
    const bool outline = !child.InValue;
    const uint32_t treeDepth = child.TreeDepth;
    Stack.push_back(std::move(child));  // for its label; its body length is read below
    const size_t end = stringEnd(Pos, limit);
    if (end == 0) {
      if (Pos >= limit) {
        RaiseWalkError("the body of " + label(parentAt) + " ends before the class name of " +
                       topLabel() + " (child " + std::to_string(index) + " of " +
                       std::to_string(count) + ")");
      }
      RaiseWalkError("the class name of " + topLabel() + " is no string value");
    }
    const std::string_view className = stringText(Pos, end);
    if (className.empty()) RaiseWalkError("the class name of " + topLabel() + " is empty");
    emit(Pos, end - Pos, depth, TRowKind::ClassName,
         [&] { return "class name of " + topLabel() + ": " + std::string(className); });
    Pos = end;
    if (outline) V.node(treeDepth, className);
    TFrame pushed = std::move(Stack.back());
    Stack.pop_back();
    openObject(std::move(pushed), limit, [&] { return "the body of " + label(parentAt); });
  }

  void collectionStep() {
    TFrame& f = Stack.back();
    if (f.Remaining <= 0) {
      Stack.pop_back();
      return;
    }
    TFrame item;
    item.Item = true;
    item.Name = capped(f.Name + "[" + std::to_string(f.Index) + "]");
    item.Depth = f.Depth;
    item.TreeDepth = f.TreeDepth;
    item.InValue = true;
    ++f.Index;
    --f.Remaining;
    const size_t limit = f.End;
    const size_t collectionAt = Stack.size() - 1;
    openObject(std::move(item), limit, [&] { return "the value of " + Stack[collectionAt].Name; });
  }

  void valueStep() {
    const TFrame& f = Stack.back();
    if (Pos != f.End) {
      RaiseWalkError(plural(static_cast<int64_t>(f.End - Pos), "byte", "bytes") +
                     " between the end of the value and its end offset");
    }
    Stack.pop_back();
  }

  std::string_view S;
  TStreamVisitor& V;
  bool Rows;
  size_t Shown;
  size_t Pos = 0;
  std::vector<TFrame> Stack;
};

}  // namespace

size_t walkTreeStream(std::string_view Stream, TStreamVisitor& Visitor, size_t ShownCharacters) {
  return TWalker(Stream, Visitor, ShownCharacters).run();
}

}  // namespace treecoll
