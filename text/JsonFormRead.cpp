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

  TTrackedIterator(const char* At, const char** Furthest) : P(At), Furthest(Furthest) {}
  reference operator*() const { return *P; }
  TTrackedIterator& operator++() {
    ++P;
    if (P > *Furthest) *Furthest = P;
    return *this;
  }
  TTrackedIterator operator++(int) {
    TTrackedIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TTrackedIterator& Other) const { return P == Other.P; }

 private:
  const char* P;
  const char** Furthest;
};

// The keys of a node in the order the form gives them.
enum class TNodeKey : uint8_t {
  None,
  Class,
  BodyLength,
  Properties,
  Count,
  Children,
  Rest,
  Trailing
};

TNodeKey nodeKey(std::string_view Name) {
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

TValueTag valueTag(std::string_view Name) {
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

class TJsonToStream {
 public:
  TJsonToStream(std::string_view Json, bool Form)
      : Text(Json), Furthest(Json.data()), AllowForm(Form) {}

  std::string run() {
    const char* begin = Text.data();
    const char* end = begin + Text.size();
    json::sax_parse(TTrackedIterator(begin, &Furthest), TTrackedIterator(end, &Furthest), this);
    if (!Finished) RaiseJsonError(AllowForm ? "the text holds no form" : "the text holds no tree");
    if (AllowForm && !WasForm)
      RaiseJsonError("Invalid tree JSON: the text is a tree, not a form", 0, true);
    return std::move(Out);
  }

  // The parser's events.
  bool null() {
    expectScalar(TValueTag::Nil);
    Out += static_cast<char>(vaNil);
    return valueDone();
  }
  bool boolean(bool) { RaiseJsonError("a true or false stands where the form has none"); }
  bool number_integer(json::number_integer_t Value) { return number(Value); }
  bool number_unsigned(json::number_unsigned_t Value) {
    return number(Value > INT64_MAX ? INT64_MAX : static_cast<int64_t>(Value));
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
  bool formKey(const std::string& Name);
  bool parse_error(size_t Position, const std::string&, const nlohmann::detail::exception& E) {
    std::string message = E.what();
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
    size_t Mark = 0;       // node: its body length; record: its end offset; array: its count
    size_t BodyStart = 0;  // a node: first byte of its body; a record: of the body holding it
  };

  [[noreturn]] void RaiseJsonError(const std::string& Message) const {
    RaiseJsonError("Invalid tree JSON: " + Message, at(), true);
  }
  [[noreturn]] void RaiseJsonError(const std::string& Message, size_t Offset, bool AddWhere) const {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < Offset && i < Text.size(); ++i) {
      if (Text[i] == '\n') {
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
  size_t at() const {
    const auto read = static_cast<size_t>(Furthest - Text.data());
    return read > 0 ? read - 1 : 0;
  }

  void patchInt32(size_t At, int32_t Value) {
    assert(At + 4 <= Out.size() && "a length is patched into the four bytes reserved for it");
    host::StoreLE32(reinterpret_cast<uint8_t*>(Out.data() + At), static_cast<uint32_t>(Value));
  }
  void patch32(size_t At, size_t Value) {
    if (Value > INT32_MAX) RaiseJsonError("the tree is too large for the stream's 4-byte lengths");
    patchInt32(At, static_cast<int32_t>(Value));
  }

  size_t placeholder() {
    const size_t mark = Out.size();
    Out.append(4, '\0');
    return mark;
  }

  TFrame& top() { return Stack.back(); }

  // Starts the body of the node on top unless done.
  void frame() {
    TFrame& f = top();
    if (f.Framed) return;
    if (f.Child) RaiseJsonError("a child needs its \"class\" first");
    f.Framed = true;
    f.Mark = placeholder();
    f.BodyStart = Out.size();
  }

  void closeBody(TFrame& F) {
    if (!F.Closed) patch32(F.Mark, Out.size() - F.BodyStart);
    F.Closed = true;
  }

  // The value of the key or record step now pending.
  void expectScalar(TValueTag Tag) {
    if (Stack.empty() || top().Context != TContext::Record || top().RecordStep != 2) {
      if (!Stack.empty() && top().Context == TContext::Node && Pending != TNodeKey::None) {
        RaiseJsonError("the value of this key has the wrong type");
      }
      RaiseJsonError("a value stands where the form has none");
    }
    if (top().Tag != Tag) RaiseJsonError("the value does not fit its tag");
  }

  bool valueDone() {
    top().RecordStep = 3;
    return true;
  }

  bool number(int64_t Value) {
    if (!Stack.empty() && top().Context == TContext::Node && Pending == TNodeKey::BodyLength) {
      if (Value > 0 || Value < INT32_MIN)
        RaiseJsonError("\"bodyLength\" must lie between -2147483648 and 0");
      TFrame& f = top();
      frame();
      patchInt32(f.Mark, static_cast<int32_t>(Value));
      f.Closed = true;
      Pending = TNodeKey::None;
      return true;
    }
    if (!Stack.empty() && top().Context == TContext::Node && Pending == TNodeKey::Count) {
      if (Value >= 0 || Value < INT32_MIN)
        RaiseJsonError("\"count\" is given only when it is negative");
      top().GivenCount = static_cast<int32_t>(Value);
      Pending = TNodeKey::None;
      return true;
    }
    if (Stack.empty() || top().Context != TContext::Record || top().RecordStep != 2) {
      RaiseJsonError("a number stands where the form has none");
    }
    switch (top().Tag) {
      case TValueTag::Byte:
        if (Value < 0 || Value > 0xFF) RaiseJsonError("a \"byte\" lies between 0 and 255");
        Out += static_cast<char>(Value);
        break;
      case TValueTag::Word:
        if (Value < 0 || Value > 0xFFFF) RaiseJsonError("a \"word\" lies between 0 and 65535");
        appendUInt16(Out, static_cast<uint16_t>(Value));
        break;
      case TValueTag::Integer:
        if (Value < INT32_MIN || Value > INT32_MAX) {
          RaiseJsonError("an \"integer\" lies between -2147483648 and 2147483647");
        }
        appendInt32(Out, static_cast<int32_t>(Value));
        break;
      default:
        RaiseJsonError("the value does not fit its tag");
    }
    return valueDone();
  }

  void appendHex(const std::string& Hex) {
    const auto bytes = bytesOfHex(Hex);
    if (!bytes) RaiseJsonError("hex bytes must be pairs of hex digits");
    Out += *bytes;
  }

  // A class name given as the bytes of its string value, which must be one whole string value.
  void appendClassBytes(const std::string& Hex) {
    const auto bytes = bytesOfHex(Hex);
    if (!bytes || bytes->empty())
      RaiseJsonError("\"classBytes\" holds the hex of one string value");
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
    Out += *bytes;
  }

  void recordValueString(TFrame& R, const std::string& Value) {
    switch (R.Tag) {
      case TValueTag::String:
        appendStringValue(Out, Value);
        break;
      case TValueTag::Bytes:
        appendHex(Value);
        break;
      case TValueTag::Float: {
        char* end = nullptr;
        const long double x = std::strtold(Value.c_str(), &end);
        if (Value.empty() || end != Value.c_str() + Value.size() || !std::isfinite(x)) {
          RaiseJsonError("a \"float\" is a finite decimal number");
        }
        uint8_t bytes[detail::kExtendedSize];
        detail::EncodeExtended(x, bytes);
        Out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
        break;
      }
      default:
        RaiseJsonError("the value does not fit its tag");
    }
    R.RecordStep = 3;
  }

  std::string_view Text;
  const char* Furthest;
  std::string Out;
  std::vector<TFrame> Stack;
  TNodeKey Pending = TNodeKey::None;  // a node's key whose value comes next
  bool ClassBytes = false;            // the pending key is "classBytes"
  bool Finished = false;
  const bool AllowForm;  // the text is a form: trees inside a byte image
  bool WasForm = false;
};

bool TJsonToStream::start_object(size_t) {
  if (Finished) RaiseJsonError("a second value follows the tree");
  TFrame node;
  if (Stack.empty()) {
    node.Root = true;
    Stack.push_back(node);
    frame();
    return true;
  }
  TFrame& f = top();
  switch (f.Context) {
    case TContext::Parts: {
      TFrame part;
      part.Context = TContext::Part;
      Stack.push_back(part);
      return true;
    }
    case TContext::Part:
      if (f.LastPart != TPartKey::Tree) RaiseJsonError("an object stands where the form has none");
      f.Mark = placeholder();  // the length of the tree's stream
      node.Root = true;
      break;
    case TContext::Properties: {
      TFrame record;
      record.Context = TContext::Record;
      record.BodyStart = f.BodyStart;
      ++f.Count;
      Stack.push_back(record);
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
      Out += static_cast<char>(vaTrue);
      f.RecordStep = 3;
      break;
    default:
      RaiseJsonError("an object stands where the form has none");
  }
  Stack.push_back(node);
  if (!node.Child) frame();
  return true;
}

bool TJsonToStream::formKey(const std::string& Name) {
  TFrame& f = top();
  if (f.Context == TContext::Node) {  // the first key of the text: a form after all
    Out.clear();
    f.Context = TContext::Form;
    WasForm = true;
    return true;
  }
  if (f.Context == TContext::Form) RaiseJsonError("a form holds \"form\" only");
  const TPartKey k = Name == "path"    ? TPartKey::Path
                     : Name == "bytes" ? TPartKey::Bytes
                     : Name == "tree"  ? TPartKey::Tree
                                       : TPartKey::None;
  if (k == TPartKey::None) RaiseJsonError("\"" + Name + "\" is no key of a part of a form");
  if (k <= f.LastPart || (f.LastPart == TPartKey::Bytes && k == TPartKey::Tree)) {
    RaiseJsonError("a part holds \"path\", then \"bytes\" or \"tree\"");
  }
  f.LastPart = k;
  return true;
}

bool TJsonToStream::key(std::string& Name) {
  TFrame& f = top();
  const bool firstKey =
      Stack.size() == 1 && f.Context == TContext::Node && f.LastKey == TNodeKey::None;
  if ((AllowForm && firstKey && Name == "form") || f.Context == TContext::Form ||
      f.Context == TContext::Part) {
    return formKey(Name);
  }
  if (f.Context == TContext::Record) {
    static constexpr const char* kSteps[] = {"name", "tag", "value"};
    if (f.RecordStep > 2 || Name != kSteps[f.RecordStep]) {
      RaiseJsonError("a property holds \"name\", \"tag\" and \"value\" in this order, not \"" +
                     Name + "\"");
    }
    return true;
  }
  const TNodeKey k = nodeKey(Name);
  if (k == TNodeKey::None) RaiseJsonError("\"" + Name + "\" is no key of a node");
  if (k <= f.LastKey) RaiseJsonError("\"" + Name + "\" is out of the order of a node's keys");
  if (k == TNodeKey::Class && !f.Child) RaiseJsonError("only a child has a class");
  if (k == TNodeKey::Trailing && !f.Root) RaiseJsonError("only the root has \"trailing\"");
  if (f.Closed && k != TNodeKey::Trailing)
    RaiseJsonError("a body length of 0 or less ends the node");
  f.LastKey = k;
  Pending = Name == "classBytes" ? TNodeKey::None : k;
  ClassBytes = Name == "classBytes";
  if (k != TNodeKey::Class) frame();
  return true;
}

bool TJsonToStream::string(std::string& Value) {
  if (Stack.empty()) RaiseJsonError("the tree is a JSON object, not a string");
  TFrame& f = top();
  if (f.Context == TContext::Part) {
    if (f.LastPart == TPartKey::Bytes) {
      appendHex(Value);
    } else if (f.LastPart != TPartKey::Path) {
      RaiseJsonError("a string stands where the form has none");
    }
    return true;
  }
  if (f.Context == TContext::Record) {
    switch (f.RecordStep) {
      case 0:
        if (Value.empty() || Value.size() > 255)
          RaiseJsonError("a property name has 1 to 255 bytes");
        appendStringValue(Out, Value);
        f.Mark = placeholder();
        f.RecordStep = 1;
        return true;
      case 1:
        f.Tag = valueTag(Value);
        if (f.Tag == TValueTag::None) RaiseJsonError("\"" + Value + "\" is no value tag");
        f.RecordStep = 2;
        return true;
      case 2:
        recordValueString(f, Value);
        return true;
      default:
        RaiseJsonError("a property holds \"name\", \"tag\" and \"value\" only");
    }
  }
  if (f.Context == TContext::Set) {
    if (Value.empty()) RaiseJsonError("a set member has a name");
    appendStringValue(Out, Value);
    return true;
  }
  if (f.Context != TContext::Node) RaiseJsonError("a string stands where the form has none");
  switch (Pending) {
    case TNodeKey::Class:
      appendStringValue(Out, Value);
      break;
    case TNodeKey::None:
      if (!ClassBytes) RaiseJsonError("a string stands where the form has none");
      appendClassBytes(Value);
      ClassBytes = false;
      break;
    case TNodeKey::Rest:
      appendHex(Value);
      break;
    case TNodeKey::Trailing:
      closeBody(f);
      appendHex(Value);
      break;
    default:
      RaiseJsonError("the value of this key has the wrong type");
  }
  if (Pending == TNodeKey::Class || Pending == TNodeKey::None) {
    f.Child = false;  // the class is written: the frame may follow
  }
  Pending = TNodeKey::None;
  return true;
}

bool TJsonToStream::start_array(size_t) {
  if (Stack.empty()) RaiseJsonError("the tree is a JSON object, not an array");
  TFrame& f = top();
  TFrame array;
  if (f.Context == TContext::Form) {
    array.Context = TContext::Parts;
    Stack.push_back(array);
    return true;
  }
  if (f.Context == TContext::Record) {
    if (f.RecordStep != 2) RaiseJsonError("an array stands where the form has none");
    if (f.Tag == TValueTag::Set) {
      Out += static_cast<char>(vaSet);
      array.Context = TContext::Set;
    } else if (f.Tag == TValueTag::Collection) {
      Out += static_cast<char>(vaCollection);
      array.Context = TContext::Items;
      array.Mark = placeholder();
    } else {
      RaiseJsonError("the value does not fit its tag");
    }
    f.RecordStep = 3;
    Stack.push_back(array);
    return true;
  }
  if (f.Context != TContext::Node) RaiseJsonError("an array stands where the form has none");
  if (Pending == TNodeKey::Properties) {
    array.Context = TContext::Properties;
    array.BodyStart = f.BodyStart;
  } else if (Pending == TNodeKey::Children) {
    array.Context = TContext::Children;
    array.GivenCount = f.GivenCount;
    array.Mark = placeholder();
  } else {
    RaiseJsonError("the value of this key has the wrong type");
  }
  Pending = TNodeKey::None;
  Stack.push_back(array);
  return true;
}

bool TJsonToStream::end_array() {
  TFrame& f = top();
  switch (f.Context) {
    case TContext::Set:
      Out += static_cast<char>(vaNull);
      break;
    case TContext::Items:
      patch32(f.Mark, static_cast<size_t>(f.Count));
      break;
    case TContext::Children:
      if (f.GivenCount < 0) {
        if (f.Count > 0) RaiseJsonError("a negative \"count\" goes with no children");
        patchInt32(f.Mark, f.GivenCount);
      } else {
        patch32(f.Mark, static_cast<size_t>(f.Count));
      }
      break;
    default:
      break;
  }
  Stack.pop_back();
  return true;
}

bool TJsonToStream::end_object() {
  TFrame& f = top();
  if (f.Context == TContext::Record) {
    if (f.RecordStep == 2 && f.Tag == TValueTag::Nil) {
      Out += static_cast<char>(vaNil);
    } else if (f.RecordStep != 3) {
      RaiseJsonError("a property needs its \"name\", \"tag\" and \"value\"");
    }
    patch32(f.Mark, Out.size() - f.BodyStart);
    Stack.pop_back();
    return true;
  }
  if (f.Context == TContext::Form || f.Context == TContext::Part) {
    if (f.Context == TContext::Part && f.LastPart != TPartKey::Bytes &&
        f.LastPart != TPartKey::Tree) {
      RaiseJsonError("a part holds \"bytes\" or a \"tree\"");
    }
    Stack.pop_back();
    if (Stack.empty()) Finished = true;
    return true;
  }
  if (f.Child) RaiseJsonError("a child needs its \"class\"");
  frame();
  closeBody(f);
  Stack.pop_back();
  if (Stack.empty()) {
    Finished = true;
  } else if (top().Context == TContext::Part) {
    patch32(top().Mark, Out.size() - top().Mark - 4);
  }
  return true;
}

}  // namespace

std::string JsonToTreeStream(std::string_view Json) {
  return TJsonToStream(Json, false).run();
}

std::string JsonToFormImage(std::string_view Json) {
  return TJsonToStream(Json, true).run();
}

bool LooksLikeTreeJson(std::string_view Content) noexcept {
  const size_t open = Content.find_first_not_of(" \t\r\n");
  if (open == std::string_view::npos || Content[open] != '{') return false;
  const size_t next = Content.find_first_not_of(" \t\r\n", open + 1);
  return next != std::string_view::npos && Content[next] == '"';
}

}  // namespace Treecoll
