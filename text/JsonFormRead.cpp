//===- text/JsonFormRead.cpp - The tree stream that a JSON form carries ---===//
//
// The JSON parser reports events (an object begins, a key, a value, an array ends); a stack of
// contexts, one per open JSON object or array, turns them into stream bytes as they come. Body
// lengths, end offsets and counts are written as placeholders and patched when their object or
// array closes, so the stream is built in one pass into one buffer and nothing recurses.
#include <nlohmann/json.hpp>

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "host/classes/ByteOrder.h"
#include "stream/ExtendedFloat.h"
#include "text/JsonFormParts.h"
#include "treecoll/Filer.h"
#include "treecoll/JsonForm.h"

namespace Treecoll {

// Converts the JSON text of a tree, or of a form that holds several trees, into the binary stream
// in a single parse. A key event checks the order of keys and notes what is pending; the value
// event after it checks the type against that note and appends the bytes. Opening an object or
// array pushes a frame, and closing it pops the frame and settles the lengths. Errors leave as
// exceptions that carry a position, taken from how far the iterators have advanced. A separate
// quick test tells whether some content looks like this JSON at all.
EJsonFormError::EJsonFormError(const std::string& Message, size_t Line, size_t Column,
                               size_t Offset)
    : ETreeCollectionError(Message), FLine(Line), FColumn(Column), FOffset(Offset) {}

namespace {

using namespace jsonform;
using json = nlohmann::json;

// A character iterator that tells the handler how far the parser has read, so that an error
// found in an event can say where it is.
class TTrackedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // Every copy of the iterator writes to the same `FFurthest` cell, so the position survives
  // however the parser copies or passes iterators. The cell belongs to the converter, which must
  // outlive the parse.
  TTrackedIterator(const char* At, const char** Furthest) : FP(At), FFurthest(Furthest) {}
  reference operator*() const { return *FP; }
  TTrackedIterator& operator++() {
    ++FP;
    if (FP > *FFurthest) *FFurthest = FP;
    return *this;
  }
  TTrackedIterator operator++(int) {
    TTrackedIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TTrackedIterator& Other) const { return FP == Other.FP; }

 private:
  const char* FP;
  const char** FFurthest;
};

// The keys of a node in the order the form gives them.
enum class TNodeKey : uint8_t {
  // The numeric order is the rule itself: `key()` accepts a key only if its value is greater than
  // the last one. So "count" after "children" is refused, and moving an enumerator changes which
  // texts are valid.
  None,
  Class,
  BodyLength,
  Properties,
  Count,
  Children,
  Rest,
  Trailing
};

TNodeKey NodeKey(std::string_view Name) {
  // Both spellings map to one key, so a child cannot give both. `key()` tells them apart by name
  // afterwards.
  if (Name == "class" || Name == "classBytes") return TNodeKey::Class;
  if (Name == "bodyLength") return TNodeKey::BodyLength;
  if (Name == "properties") return TNodeKey::Properties;
  if (Name == "count") return TNodeKey::Count;
  if (Name == "children") return TNodeKey::Children;
  if (Name == "rest") return TNodeKey::Rest;
  if (Name == "trailing") return TNodeKey::Trailing;
  return TNodeKey::None;
}

enum class TValueTag : uint8_t {
  None,
  String,
  Byte,
  Word,
  Integer,
  Float,
  Set,
  Nil,
  Object,
  Collection,
  Bytes
};

TValueTag ValueTag(std::string_view Name) {
  static constexpr std::pair<const char*, TValueTag> kTags[] = {
      {"string", TValueTag::String},
      {"byte", TValueTag::Byte},
      {"word", TValueTag::Word},
      {"integer", TValueTag::Integer},
      {"float", TValueTag::Float},
      {"set", TValueTag::Set},
      {"nil", TValueTag::Nil},
      {"object", TValueTag::Object},
      {"collection", TValueTag::Collection},
      {"bytes", TValueTag::Bytes},
  };
  for (const auto& [name, tag] : kTags) {
    if (Name == name) return tag;
  }
  return TValueTag::None;
}

// The SAX handler and the stream under construction. An object serves one text, since `Run()`
// moves the buffer out. A handler either returns true or throws, so a failure never reaches the
// parser as a false result.
class TJsonToStream {
 public:
  TJsonToStream(std::string_view Json, bool Form)
      : FText(Json), FFurthest(Json.data()), FAllowForm(Form) {}

  std::string Run() {
    const char* begin = FText.data();
    const char* end = begin + FText.size();
    json::sax_parse(TTrackedIterator(begin, &FFurthest), TTrackedIterator(end, &FFurthest), this);
    if (!FFinished)
      RaiseJsonError(FAllowForm ? "the text holds no form" : "the text holds no tree");
    // Known only after the parse, because a plain tree converts without complaint in form mode
    // too. This overload adds no prefix to the message, so the text spells it out.
    if (FAllowForm && !FWasForm)
      RaiseJsonError("Invalid tree JSON: the text is a tree, not a form", 0, true);
    return std::move(FOut);
  }

  // The parser's events.
  bool null() {
    ExpectScalar(TValueTag::Nil);
    FOut += static_cast<char>(vaNil);
    return ValueDone();
  }
  bool boolean(bool) { RaiseJsonError("a true or false stands where the form has none"); }
  bool number_integer(json::number_integer_t Value) { return Number(Value); }
  bool number_unsigned(json::number_unsigned_t Value) {
    // Clamping keeps a huge value from wrapping to a negative one, which "bodyLength" or "count"
    // could accept. INT64_MAX itself fails each range check in `Number()`.
    return Number(Value > INT64_MAX ? INT64_MAX : static_cast<int64_t>(Value));
  }
  bool number_float(json::number_float_t, const std::string&) {
    RaiseJsonError("a number with a fraction stands where a whole number belongs");
  }
  bool binary(json::binary_t&) { RaiseJsonError("binary data stands where the form has none"); }
  bool string(std::string& Value);
  bool start_object(size_t);
  bool key(std::string& Name);
  bool end_object();
  bool start_array(size_t);
  bool end_array();
  bool FormKey(const std::string& Name);
  bool parse_error(size_t Position, const std::string&, const nlohmann::detail::exception& E) {
    std::string message = E.what();
    // Drops the library's bracketed exception id. Its message already names line and column, so
    // none are added, and its position counts characters read, so position 1 becomes offset 0.
    if (const size_t at = message.find("] "); at != std::string::npos) message.erase(0, at + 2);
    RaiseJsonError("Invalid tree JSON: " + message, Position > 0 ? Position - 1 : 0, false);
  }

 private:
  enum class TContext : uint8_t {
    Node,
    Record,
    Properties,
    Children,
    Items,
    Set,
    Form,
    Parts,
    Part
  };
  // The keys of a part of a form, in order.
  enum class TPartKey : uint8_t { None, Path, Bytes, Tree };

  // Which fields have a meaning depends on `Context`. Values that an inner container needs are
  // copied into its frame when it opens, as it does not look back down the stack for them.
  struct TFrame {
    TContext Context = TContext::Node;
    bool Child = false;   // a node: a tree child, which needs a class first
    bool Framed = false;  // a node: its body length is written (placeholder or final)
    bool Closed = false;  // a node: its body is complete (bodyLength, trailing)
    bool Root = false;    // a node: the root of a tree
    TPartKey LastPart = TPartKey::None;  // a part: its last key
    TNodeKey LastKey = TNodeKey::None;
    TValueTag Tag = TValueTag::None;  // a record: its tag
    uint8_t RecordStep = 0;           // a record: 0 before name, 1 name, 2 tag, 3 value
    int32_t Count = 0;                // an array: elements so far
    int32_t GivenCount = 0;           // children: a negative count given by "count"
    // An offset and not a pointer, because `FOut` may move its storage as it grows. For a part of
    // a form it marks the length of the tree's stream.
    size_t Mark = 0;       // node: its body length; record: its end offset; array: its count
    size_t BodyStart = 0;  // a node: first byte of its body; a record: of the body holding it
  };

  [[noreturn]] void RaiseJsonError(const std::string& Message) const {
    RaiseJsonError("Invalid tree JSON: " + Message, At(), true);
  }
  [[noreturn]] void RaiseJsonError(const std::string& Message, size_t Offset, bool AddWhere) const {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < Offset && i < FText.size(); ++i) {
      if (FText[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string message = Message;
    if (AddWhere) {
      message += " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
    }
    throw EJsonFormError(message, line, column, Offset);
  }

  // The parser has read one character past the token it reports.
  size_t At() const {
    const auto read = static_cast<size_t>(FFurthest - FText.data());
    return read > 0 ? read - 1 : 0;
  }

  void PatchInt32(size_t At, int32_t Value) {
    assert(At + 4 <= FOut.size() && "a length is patched into the four bytes reserved for it");
    host::StoreLE32(reinterpret_cast<uint8_t*>(FOut.data() + At), static_cast<uint32_t>(Value));
  }
  void Patch32(size_t At, size_t Value) {
    // The cast would turn a larger size negative, and negative body lengths and counts have a use
    // of their own in this form.
    if (Value > INT32_MAX) RaiseJsonError("the tree is too large for the stream's 4-byte lengths");
    PatchInt32(At, static_cast<int32_t>(Value));
  }

  size_t Placeholder() {
    const size_t mark = FOut.size();
    FOut.append(4, '\0');
    return mark;
  }

  // The reference holds only until the next push onto `FStack`, so handlers finish with a frame
  // before they push another. The stack must not be empty.
  TFrame& Top() { return FStack.back(); }

  // Starts the body of the node on top unless done.
  void Frame() {
    TFrame& f = Top();
    // Safe to repeat, so callers need not know whether an earlier key already started the body. A
    // child is refused until `string()` has written its class, because those bytes come before the
    // length.
    if (f.Framed) return;
    if (f.Child) RaiseJsonError("a child needs its \"class\" first");
    f.Framed = true;
    f.Mark = Placeholder();
    f.BodyStart = FOut.size();
  }

  void CloseBody(TFrame& F) {
    // `BodyStart` lies just past the placeholder, so the length leaves out its own four bytes: a
    // body from 14 to 50 gets 36. A body closed earlier keeps the length it has.
    if (!F.Closed) Patch32(F.Mark, FOut.size() - F.BodyStart);
    F.Closed = true;
  }

  // The value of the key or record step now pending.
  void ExpectScalar(TValueTag Tag) {
    if (FStack.empty() || Top().Context != TContext::Record || Top().RecordStep != 2) {
      if (!FStack.empty() && Top().Context == TContext::Node && FPending != TNodeKey::None) {
        RaiseJsonError("the value of this key has the wrong type");
      }
      RaiseJsonError("a value stands where the form has none");
    }
    if (Top().Tag != Tag) RaiseJsonError("the value does not fit its tag");
  }

  bool ValueDone() {
    Top().RecordStep = 3;
    return true;
  }

  bool Number(int64_t Value) {
    if (!FStack.empty() && Top().Context == TContext::Node && FPending == TNodeKey::BodyLength) {
      if (Value > 0 || Value < INT32_MIN)
        RaiseJsonError("\"bodyLength\" must lie between -2147483648 and 0");
      TFrame& f = Top();
      Frame();
      // The given value takes the place of the measured length. `Closed` then stops `CloseBody()`
      // from overwriting it, and `key()` from accepting anything but "trailing" after it.
      PatchInt32(f.Mark, static_cast<int32_t>(Value));
      f.Closed = true;
      FPending = TNodeKey::None;
      return true;
    }
    if (!FStack.empty() && Top().Context == TContext::Node && FPending == TNodeKey::Count) {
      if (Value >= 0 || Value < INT32_MIN)
        RaiseJsonError("\"count\" is given only when it is negative");
      // Held back for now: `start_array()` hands it to the frame of the children, and
      // `end_array()` writes it once the array has proved empty.
      Top().GivenCount = static_cast<int32_t>(Value);
      FPending = TNodeKey::None;
      return true;
    }
    if (FStack.empty() || Top().Context != TContext::Record || Top().RecordStep != 2) {
      RaiseJsonError("a number stands where the form has none");
    }
    switch (Top().Tag) {
      case TValueTag::Byte:
        // The range is checked before the narrowing cast, which would otherwise keep just the low
        // bits: 300 would be stored as 44. "word" and "integer" follow the same pattern with two
        // and four bytes.
        if (Value < 0 || Value > 0xFF) RaiseJsonError("a \"byte\" lies between 0 and 255");
        FOut += static_cast<char>(Value);
        break;
      case TValueTag::Word:
        if (Value < 0 || Value > 0xFFFF) RaiseJsonError("a \"word\" lies between 0 and 65535");
        AppendUInt16(FOut, static_cast<uint16_t>(Value));
        break;
      case TValueTag::Integer:
        if (Value < INT32_MIN || Value > INT32_MAX) {
          RaiseJsonError("an \"integer\" lies between -2147483648 and 2147483647");
        }
        AppendInt32(FOut, static_cast<int32_t>(Value));
        break;
      // A bare number under "float" ends here as well, since floats are given as strings and go
      // through `RecordValueString()`.
      default:
        RaiseJsonError("the value does not fit its tag");
    }
    return ValueDone();
  }

  void AppendHex(const std::string& Hex) {
    const auto bytes = BytesOfHex(Hex);
    if (!bytes) RaiseJsonError("hex bytes must be pairs of hex digits");
    FOut += *bytes;
  }

  // A class name given as the bytes of its string value, which must be one whole string value.
  void AppendClassBytes(const std::string& Hex) {
    const auto bytes = BytesOfHex(Hex);
    if (!bytes || bytes->empty())
      RaiseJsonError("\"classBytes\" holds the hex of one string value");
    // Works out from the tag and length how long the value should be, and demands exactly that
    // many bytes: `vaString`, 03 and three characters make 2 + 3 = 5. An unknown tag or a cut-off
    // header leaves the size at 0, which cannot match because the bytes are not empty. This way a
    // class name can keep a storage form that `AppendStringValue()` would not choose, such as a
    // short name under `vaLString`.
    const auto tag = static_cast<uint8_t>((*bytes)[0]);
    size_t size = 0;
    if (tag == vaNull) {
      size = 1;
    } else if (tag == vaString && bytes->size() >= 2) {
      size = 2 + static_cast<uint8_t>((*bytes)[1]);
    } else if (tag == vaLString && bytes->size() >= 5) {
      const uint32_t length = host::LoadLE32(reinterpret_cast<const uint8_t*>(bytes->data()) + 1);
      size = length > INT32_MAX ? 0 : 5 + static_cast<size_t>(length);
    }
    if (size != bytes->size()) RaiseJsonError("\"classBytes\" holds the hex of one string value");
    FOut += *bytes;
  }

  void RecordValueString(TFrame& R, const std::string& Value) {
    switch (R.Tag) {
      case TValueTag::String:
        AppendStringValue(FOut, Value);
        break;
      case TValueTag::Bytes:
        AppendHex(Value);
        break;
      case TValueTag::Float: {
        char* end = nullptr;
        const long double x = std::strtold(Value.c_str(), &end);
        // The end pointer must reach the end of the string, which rules out trailing characters.
        // Empty text would pass that test and needs its own, and `isfinite` refuses "inf", "nan"
        // and numbers too large for the type.
        if (Value.empty() || end != Value.c_str() + Value.size() || !std::isfinite(x)) {
          RaiseJsonError("a \"float\" is a finite decimal number");
        }
        uint8_t bytes[detail::kExtendedSize];
        detail::EncodeExtended(x, bytes);
        FOut.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
        break;
      }
      default:
        RaiseJsonError("the value does not fit its tag");
    }
    R.RecordStep = 3;
  }

  std::string_view FText;
  const char* FFurthest;
  std::string FOut;
  std::vector<TFrame> FStack;
  TNodeKey FPending = TNodeKey::None;  // a node's key whose value comes next
  bool FClassBytes = false;            // the pending key is "classBytes"
  bool FFinished = false;
  const bool FAllowForm;  // the text is a form: trees inside a byte image
  bool FWasForm = false;
};

bool TJsonToStream::start_object(size_t) {
  if (FFinished) RaiseJsonError("a second value follows the tree");
  TFrame node;
  // The outermost object is taken for a tree and framed at once. If its first key turns out to be
  // "form", `FormKey()` undoes this.
  if (FStack.empty()) {
    node.Root = true;
    FStack.push_back(node);
    Frame();
    return true;
  }
  TFrame& f = Top();
  switch (f.Context) {
    case TContext::Parts: {
      TFrame part;
      part.Context = TContext::Part;
      FStack.push_back(part);
      return true;
    }
    case TContext::Part:
      if (f.LastPart != TPartKey::Tree) RaiseJsonError("an object stands where the form has none");
      f.Mark = Placeholder();  // the length of the tree's stream
      node.Root = true;
      break;
    case TContext::Properties: {
      TFrame record;
      record.Context = TContext::Record;
      // End offsets count from the start of the body of the node that owns the record, so this
      // start is passed from the node through the array to each record.
      record.BodyStart = f.BodyStart;
      ++f.Count;
      FStack.push_back(record);
      return true;
    }
    case TContext::Children:
      node.Child = true;
      ++f.Count;
      break;
    case TContext::Items:
      ++f.Count;
      break;
    case TContext::Record:
      if (f.RecordStep != 2 || f.Tag != TValueTag::Object)
        RaiseJsonError("an object stands where the form has none");
      FOut += static_cast<char>(vaTrue);
      // Set before the nested node opens, because its `end_object()` only pops back to this record
      // and does not report that the value is complete.
      f.RecordStep = 3;
      break;
    default:
      RaiseJsonError("an object stands where the form has none");
  }
  FStack.push_back(node);
  // A child's class has to precede its body length, so its frame waits for the first key after the
  // class, or for the end of the object.
  if (!node.Child) Frame();
  return true;
}

bool TJsonToStream::FormKey(const std::string& Name) {
  TFrame& f = Top();
  if (f.Context == TContext::Node) {  // the first key of the text: a form after all
    // Removes the length placeholder reserved when this object still counted as a tree root.
    // Nothing else has been written yet, because `key()` comes here from a node only on the very
    // first key.
    FOut.clear();
    f.Context = TContext::Form;
    FWasForm = true;
    return true;
  }
  if (f.Context == TContext::Form) RaiseJsonError("a form holds \"form\" only");
  const TPartKey k = Name == "path"    ? TPartKey::Path
                     : Name == "bytes" ? TPartKey::Bytes
                     : Name == "tree"  ? TPartKey::Tree
                                       : TPartKey::None;
  if (k == TPartKey::None) RaiseJsonError("\"" + Name + "\" is no key of a part of a form");
  // The order test alone would let "tree" follow "bytes", hence the second condition. "path" may
  // be left out, but it cannot come later.
  if (k <= f.LastPart || (f.LastPart == TPartKey::Bytes && k == TPartKey::Tree)) {
    RaiseJsonError("a part holds \"path\", then \"bytes\" or \"tree\"");
  }
  f.LastPart = k;
  return true;
}

bool TJsonToStream::key(std::string& Name) {
  TFrame& f = Top();
  // Only the first key can turn the text into a form. A "form" after any other node key is handled
  // as an unknown key.
  const bool firstKey =
      FStack.size() == 1 && f.Context == TContext::Node && f.LastKey == TNodeKey::None;
  if ((FAllowForm && firstKey && Name == "form") || f.Context == TContext::Form ||
      f.Context == TContext::Part) {
    return FormKey(Name);
  }
  if (f.Context == TContext::Record) {
    static constexpr const char* kSteps[] = {"name", "tag", "value"};
    // The step moves on when a value arrives, not when its key does. Testing for more than 2 first
    // keeps the index inside `kSteps` once the value is complete.
    if (f.RecordStep > 2 || Name != kSteps[f.RecordStep]) {
      RaiseJsonError("a property holds \"name\", \"tag\" and \"value\" in this order, not \"" +
                     Name + "\"");
    }
    return true;
  }
  const TNodeKey k = NodeKey(Name);
  if (k == TNodeKey::None) RaiseJsonError("\"" + Name + "\" is no key of a node");
  // Equal counts as out of order too, which also catches a repeated key.
  if (k <= f.LastKey) RaiseJsonError("\"" + Name + "\" is out of the order of a node's keys");
  if (k == TNodeKey::Class && !f.Child) RaiseJsonError("only a child has a class");
  if (k == TNodeKey::Trailing && !f.Root) RaiseJsonError("only the root has \"trailing\"");
  if (f.Closed && k != TNodeKey::Trailing)
    RaiseJsonError("a body length of 0 or less ends the node");
  f.LastKey = k;
  // "classBytes" is noted by its flag while `FPending` stays `None`, and `string()` relies on
  // exactly this pair to pick `AppendClassBytes()`. Both are set for every node key.
  FPending = Name == "classBytes" ? TNodeKey::None : k;
  FClassBytes = Name == "classBytes";
  // The length must be reserved before any value of this key adds bytes to the body.
  if (k != TNodeKey::Class) Frame();
  return true;
}

bool TJsonToStream::string(std::string& Value) {
  if (FStack.empty()) RaiseJsonError("the tree is a JSON object, not a string");
  TFrame& f = Top();
  if (f.Context == TContext::Part) {
    if (f.LastPart == TPartKey::Bytes) {
      AppendHex(Value);
    } else if (f.LastPart != TPartKey::Path) {
      RaiseJsonError("a string stands where the form has none");
    }
    return true;
  }
  if (f.Context == TContext::Record) {
    switch (f.RecordStep) {
      case 0:
        // The upper limit keeps the name in the form with a one-byte length.
        if (Value.empty() || Value.size() > 255)
          RaiseJsonError("a property name has 1 to 255 bytes");
        AppendStringValue(FOut, Value);
        // The end offset sits between name and value, and `end_object()` fills it in once the
        // value is complete.
        f.Mark = Placeholder();
        f.RecordStep = 1;
        return true;
      case 1:
        f.Tag = ValueTag(Value);
        if (f.Tag == TValueTag::None) RaiseJsonError("\"" + Value + "\" is no value tag");
        f.RecordStep = 2;
        return true;
      case 2:
        RecordValueString(f, Value);
        return true;
      default:
        RaiseJsonError("a property holds \"name\", \"tag\" and \"value\" only");
    }
  }
  if (f.Context == TContext::Set) {
    // An empty name would be written as a single zero byte, the same as the `vaNull` that ends the
    // set.
    if (Value.empty()) RaiseJsonError("a set member has a name");
    AppendStringValue(FOut, Value);
    return true;
  }
  if (f.Context != TContext::Node) RaiseJsonError("a string stands where the form has none");
  switch (FPending) {
    case TNodeKey::Class:
      AppendStringValue(FOut, Value);
      break;
    case TNodeKey::None:
      if (!FClassBytes) RaiseJsonError("a string stands where the form has none");
      AppendClassBytes(Value);
      FClassBytes = false;
      break;
    case TNodeKey::Rest:
      AppendHex(Value);
      break;
    case TNodeKey::Trailing:
      // The body has to be closed first, so that the trailing bytes are not counted in its length.
      CloseBody(f);
      AppendHex(Value);
      break;
    default:
      RaiseJsonError("the value of this key has the wrong type");
  }
  // `None` gets this far only for "classBytes", so in both cases the class has just been written.
  if (FPending == TNodeKey::Class || FPending == TNodeKey::None) {
    f.Child = false;  // the class is written: the frame may follow
  }
  FPending = TNodeKey::None;
  return true;
}

bool TJsonToStream::start_array(size_t) {
  if (FStack.empty()) RaiseJsonError("the tree is a JSON object, not an array");
  TFrame& f = Top();
  TFrame array;
  if (f.Context == TContext::Form) {
    array.Context = TContext::Parts;
    FStack.push_back(array);
    return true;
  }
  if (f.Context == TContext::Record) {
    if (f.RecordStep != 2) RaiseJsonError("an array stands where the form has none");
    if (f.Tag == TValueTag::Set) {
      FOut += static_cast<char>(vaSet);
      array.Context = TContext::Set;
    } else if (f.Tag == TValueTag::Collection) {
      FOut += static_cast<char>(vaCollection);
      array.Context = TContext::Items;
      array.Mark = Placeholder();
    } else {
      RaiseJsonError("the value does not fit its tag");
    }
    f.RecordStep = 3;
    FStack.push_back(array);
    return true;
  }
  if (f.Context != TContext::Node) RaiseJsonError("an array stands where the form has none");
  if (FPending == TNodeKey::Properties) {
    array.Context = TContext::Properties;
    array.BodyStart = f.BodyStart;
  } else if (FPending == TNodeKey::Children) {
    array.Context = TContext::Children;
    // Read from the node now, as `end_array()` will see only the frame of the array.
    array.GivenCount = f.GivenCount;
    array.Mark = Placeholder();
  } else {
    RaiseJsonError("the value of this key has the wrong type");
  }
  FPending = TNodeKey::None;
  FStack.push_back(array);
  return true;
}

bool TJsonToStream::end_array() {
  TFrame& f = Top();
  switch (f.Context) {
    case TContext::Set:
      FOut += static_cast<char>(vaNull);
      break;
    case TContext::Items:
      Patch32(f.Mark, static_cast<size_t>(f.Count));
      break;
    case TContext::Children:
      if (f.GivenCount < 0) {
        if (f.Count > 0) RaiseJsonError("a negative \"count\" goes with no children");
        PatchInt32(f.Mark, f.GivenCount);
      } else {
        Patch32(f.Mark, static_cast<size_t>(f.Count));
      }
      break;
    // Properties and the parts of a form have neither a count nor an end mark in the output.
    default:
      break;
  }
  FStack.pop_back();
  return true;
}

bool TJsonToStream::end_object() {
  TFrame& f = Top();
  if (f.Context == TContext::Record) {
    // "value" may be left out for a nil. With an explicit null the byte has already been written
    // and the step is 3, so it is not added twice.
    if (f.RecordStep == 2 && f.Tag == TValueTag::Nil) {
      FOut += static_cast<char>(vaNil);
    } else if (f.RecordStep != 3) {
      RaiseJsonError("a property needs its \"name\", \"tag\" and \"value\"");
    }
    Patch32(f.Mark, FOut.size() - f.BodyStart);
    FStack.pop_back();
    return true;
  }
  if (f.Context == TContext::Form || f.Context == TContext::Part) {
    if (f.Context == TContext::Part && f.LastPart != TPartKey::Bytes &&
        f.LastPart != TPartKey::Tree) {
      RaiseJsonError("a part holds \"bytes\" or a \"tree\"");
    }
    FStack.pop_back();
    if (FStack.empty()) FFinished = true;
    return true;
  }
  if (f.Child) RaiseJsonError("a child needs its \"class\"");
  // Needed for a child that holds nothing but its class: its body starts and ends here with length
  // 0. For a framed node this does nothing.
  Frame();
  CloseBody(f);
  FStack.pop_back();
  if (FStack.empty()) {
    FFinished = true;
  } else if (Top().Context == TContext::Part) {
    // The four bytes of the length itself are not counted. An empty tree in the first part, with
    // its mark at 0, leaves 8 bytes in the buffer, so 8 - 0 - 4 = 4 is stored.
    Patch32(Top().Mark, FOut.size() - Top().Mark - 4);
  }
  return true;
}

}  // namespace

std::string JsonToTreeStream(std::string_view Json) {
  return TJsonToStream(Json, false).Run();
}

std::string JsonToFormImage(std::string_view Json) {
  return TJsonToStream(Json, true).Run();
}

// Looks at two significant characters only and does not validate the rest. A quote after the brace
// separates JSON from hex text, where a digit follows; "{}" yields false, as it is also the hex
// text of zero bytes.
bool LooksLikeTreeJson(std::string_view Content) noexcept {
  const size_t open = Content.find_first_not_of(" \t\r\n");
  if (open == std::string_view::npos || Content[open] != '{') return false;
  const size_t next = Content.find_first_not_of(" \t\r\n", open + 1);
  return next != std::string_view::npos && Content[next] == '"';
}

}  // namespace Treecoll
