//===- host/classes/filer/TextToBinary.cpp - ObjectTextToBinary ---------===//
//
// One pass over the tokens with an explicit stack of open objects, lists, collections and
// collection items, so that nesting costs no native stack.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ConversionFrames.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/TypInfo.h"
#include "host/classes/Errors.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"
#include "host/classes/Parser.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

using filer::TFrameKind;

// Turns the text form of a component into its binary form in a single pass, writing each piece as
// soon as its tokens are known. Run opens the root object and then repeats Step until the frame
// stack is empty. Step looks at the innermost open frame and the current token, and either reads
// one property, value, item or child object, or closes the frame. Whatever opens a frame only
// pushes it and returns, so its contents are read by later steps. Each step must therefore leave
// the parser on the first token it has not used.
class TTextToBinary {
 public:
  TTextToBinary(TStream* Input, TStream* Output, TFilerDialect Dialect)
      : FParser(Input), FWriter(Output, 4096) {
    FWriter.SetDialect(Dialect);
  }

  void Run() {
    FWriter.WriteSignature();
    // The root is opened before the loop because the stack starts empty, and an empty stack is
    // what ends the loop.
    OpenObject();
    while (!FStack.Empty()) Step();
    // An end without its object, or a second object, is no part of this component.
    if (FParser.Token() != toEOF) FParser.Error(Format(SSymbolExpected, {"End of text"}));
    // Flushed here because the writer's destructor does not report a failed write; without this
    // call the last bytes could be lost silently.
    FWriter.FlushBuffer();
  }

 private:
  void Push(TFrameKind Kind) {
    FStack.Push(Kind, [this](const std::string& Message) { FParser.Error(Message); });
  }

  bool AtObjectKeyword() const {
    return FParser.TokenSymbolIs("object") || FParser.TokenSymbolIs("inherited") ||
           FParser.TokenSymbolIs("inline");
  }

  // Reads a header such as `object Button1: TButton [2]`, where the name and the position are
  // optional, and leaves the parser on the first token of the body.
  void OpenObject() {
    TFilerFlags flags = 0;
    if (FParser.TokenSymbolIs("inherited")) {
      flags |= ffInherited;
    } else if (FParser.TokenSymbolIs("inline")) {
      flags |= ffInline;
    } else {
      FParser.CheckTokenSymbol("object");
    }
    FParser.NextToken();
    FParser.CheckToken(toSymbol);
    // The first symbol counts as the class until a colon follows. `object TButton` leaves the name
    // empty; in `object Button1: TButton` the colon moves Button1 to the name and TButton becomes
    // the class.
    std::string className = FParser.TokenString();
    std::string name;
    if (FParser.NextToken() == ':') {
      FParser.NextToken();
      FParser.CheckToken(toSymbol);
      name = className;
      className = FParser.TokenString();
      FParser.NextToken();
    }
    int32_t position = 0;
    if (FParser.Token() == '[') {
      FParser.NextToken();
      FParser.CheckToken(toInteger);
      position = IntegerValue();
      FParser.NextToken();
      FParser.CheckToken(']');
      FParser.NextToken();
      flags |= ffChildPos;
    }
    // WriteStr stores a length in one byte and throws beyond 255. Checking here reports the error
    // through the parser, before any byte of this object is written.
    if (className.size() > 255 || name.size() > 255) FParser.Error(SLineTooLong);
    FWriter.WritePrefix(flags, position);
    FWriter.WriteStr(className);
    FWriter.WriteStr(name);
    Push(TFrameKind::ObjectProps);
  }

  // For positions, which must fit in 32 bits: 2147483647 passes and 2147483648 is refused.
  int32_t IntegerValue() const {
    const int64_t v = FParser.TokenInt();
    if (v < INT32_MIN || v > INT32_MAX) FParser.Error(SNumberExpected);
    return static_cast<int32_t>(v);
  }

  // Joins a dotted name into one string, so `Font.Name = 'x'` is written as the name "Font.Name"
  // and then its value. The value may only have been opened on return, if it is a list or
  // collection.
  void Property() {
    FParser.CheckToken(toSymbol);
    std::string name = FParser.TokenString();
    FParser.NextToken();
    while (FParser.Token() == '.') {
      FParser.NextToken();
      FParser.CheckToken(toSymbol);
      name += "." + FParser.TokenString();
      FParser.NextToken();
    }
    if (name.size() > 255) FParser.Error(SLineTooLong);
    FWriter.WriteStr(name);
    FParser.CheckToken('=');
    FParser.NextToken();
    Value();
  }

  /// A string and the parts joined to it by '+'. A wide part (a code above 127) makes the
  /// whole string wide; its 8-bit parts are then widened byte by byte, as the tokenizer
  /// widens the quoted bytes of a wide part.
  void StringValue() {
    // Both forms of each part are kept, because a later part can still make the whole string wide.
    std::vector<std::pair<std::string, std::u16string>> parts;
    bool wide = false;
    for (;;) {
      wide = wide || FParser.Token() == toWString;
      parts.emplace_back(FParser.TokenString(), FParser.TokenWideString());
      if (FParser.NextToken() != '+') break;
      if (FParser.NextToken() != toWString) FParser.CheckToken(toString);
    }
    if (!wide) {
      std::string all;
      for (const auto& part : parts) all += part.first;
      FWriter.WriteString(all);
      return;
    }
    std::u16string all;
    for (const auto& [narrow, wide_part] : parts) {
      // Only a part that has narrow text and no wide text needs widening; an empty part adds
      // nothing either way.
      if (!wide_part.empty() || narrow.empty()) {
        all += wide_part;
        continue;
      }
      all += detail::WidenString(narrow);
    }
    FWriter.WriteWideString(all);
  }

  // Cases that return have already moved past their value or have pushed a frame; those that break
  // are still on its last token, which the NextToken at the end consumes. List elements come back
  // here through Step.
  void Value() {
    switch (FParser.Token()) {
      case toString:
      case toWString:
        StringValue();
        return;
      case toSymbol:
        FWriter.WriteIdent(FParser.TokenComponentIdent());
        break;
      case toInteger:
        IntegerValue64();
        break;
      case toFloat:
        FloatValue();
        break;
      case '[':
        SetValue();
        break;
      case '(':
        FParser.NextToken();
        FWriter.WriteListBegin();
        Push(TFrameKind::List);
        return;
      case '<':
        FParser.NextToken();
        FWriter.WriteValue(vaCollection);
        Push(TFrameKind::Collection);
        return;
      case '{': {
        TMemoryStream data;
        FParser.HexToBinary(&data);
        FWriter.WriteBinary(data.Memory(), data.GetSize());
        return;
      }
      default:
        FParser.Error(SInvalidProperty);
    }
    FParser.NextToken();
  }

  /// An integer of the Int64 range; in the Free Pascal dialect also an unsigned one beyond it.
  void IntegerValue64() {
    // The whole text must parse as unsigned decimal to take this way; signed and '$' numbers go
    // through TokenInt. WriteQWord falls back to the ordinary integer tags up to the Int64
    // maximum.
    uint64_t unsignedValue = 0;
    const std::string& digits = FParser.TokenString();
    if (FWriter.Dialect() == TFilerDialect::FreePascal && !digits.starts_with('-') &&
        !digits.starts_with('$') &&
        std::from_chars(digits.data(), digits.data() + digits.size(), unsignedValue).ptr ==
            digits.data() + digits.size()) {
      FWriter.WriteQWord(unsignedValue);
      return;
    }
    FWriter.WriteInteger(FParser.TokenInt());
  }

  /// `Value` as a `T`. A finite literal beyond the type's range would turn into an infinity:
  /// it is refused, as a number that cannot be stored. INF and NAN are stored as they are.
  template <class T>
  T Narrowed(long double Value) {
    // Compared before the cast, while the value still has its full range: 1e39 is above the float
    // maximum of about 3.4e38, yet passes for a double.
    if (std::isfinite(Value) && std::fabs(Value) > std::numeric_limits<T>::max()) {
      FParser.Error(SNumberExpected);
    }
    return static_cast<T>(Value);
  }

  void FloatValue() {
    const long double v = FParser.TokenFloat();
    switch (FParser.FloatType()) {
      case 's':
      case 'S':
        FWriter.WriteSingle(Narrowed<float>(v));
        break;
      case 'c':
      case 'C':
        // Written as a negated comparison so that NAN, which compares false, is refused too. The
        // limit lies below 2^63, so the cast that follows cannot overflow.
        if (!(std::fabs(v) < 9.2e18L)) FParser.Error(SNumberExpected);
        // The literal already counts ten-thousandths, so 12500c stands for 1.25 and no scaling is
        // done.
        FWriter.WriteCurrency(static_cast<int64_t>(std::nearbyint(v)));
        break;
      case 'd':
      case 'D':
        FWriter.WriteDate(Narrowed<double>(v));
        break;
      default:
        FWriter.WriteFloat(v);
    }
  }

  // Starts on '[' and stops on ']', which Value then steps over. `[]` gives an empty set; a comma
  // must be followed by another element.
  void SetValue() {
    std::vector<std::string> names;
    if (FParser.NextToken() != ']') {
      for (;;) {
        std::string element = FParser.TokenString();
        if (FParser.Token() == toString) {
          if (element.empty()) FParser.Error(SInvalidString);
          // A character element is stored by its code, 'A' as "#65". The cast to uint8_t keeps
          // codes from 128 to 255 from turning negative.
          element = "#" + std::to_string(static_cast<uint8_t>(element[0]));
        } else if (FParser.Token() == toWString) {
          // A code above 127 makes the token wide; its text is UTF-8, so take the code itself.
          const std::u16string& wide = FParser.TokenWideString();
          if (wide.empty()) FParser.Error(SInvalidString);
          element = "#" + std::to_string(static_cast<unsigned>(wide[0]));
        } else if (FParser.Token() != toInteger) {
          FParser.CheckToken(toSymbol);
        }
        if (element.size() > 255) FParser.Error(SLineTooLong);
        names.push_back(element);
        if (FParser.NextToken() == ']') break;
        FParser.CheckToken(',');
        FParser.NextToken();
      }
    }
    FWriter.WriteSet(names);
  }

  void Step() {
    switch (FStack.Top()) {
      case TFrameKind::ObjectProps:
        // The first "end" or object keyword closes the property list. The token is not consumed:
        // the same frame goes on as a child list and looks at it again, so every object writes two
        // list ends, even when it is empty.
        if (!FParser.TokenSymbolIs("end") && !AtObjectKeyword()) return Property();
        FWriter.WriteListEnd();
        FStack.Top() = TFrameKind::ObjectChildren;
        return;
      case TFrameKind::ObjectChildren:
        // Once children have begun, OpenObject insists on an object keyword, so a property after a
        // child is an error.
        if (!FParser.TokenSymbolIs("end")) return OpenObject();
        break;
      case TFrameKind::ItemProps:
        if (!FParser.TokenSymbolIs("end")) return Property();
        break;
      case TFrameKind::List:
        if (FParser.Token() != ')') return Value();
        break;
      case TFrameKind::Collection:
        if (FParser.Token() != '>') return OpenItem();
        break;
    }
    // Reached only on the closing token of the frame: "end", ')' or '>'. For the root, the
    // NextToken below fetches the token that Run expects to be the end of the text.
    FWriter.WriteListEnd();
    FStack.Pop();
    FParser.NextToken();
  }

  void OpenItem() {
    FParser.CheckTokenSymbol("item");
    if (FParser.NextToken() == '[') {
      FParser.NextToken();
      FParser.CheckToken(toInteger);
      // The optional index goes before the list begin, outside the item's property list.
      FWriter.WriteInteger(IntegerValue());
      FParser.NextToken();
      FParser.CheckToken(']');
      FParser.NextToken();
    }
    FWriter.WriteListBegin();
    Push(TFrameKind::ItemProps);
  }

  TParser FParser;
  TWriter FWriter;
  filer::TFrameStack<TFrameKind> FStack;
};

}  // namespace

// Output may already hold part of the component when an error is thrown, since the writer passes
// on its buffer each time it fills.
void ObjectTextToBinary(TStream* Input, TStream* Output, TFilerDialect Dialect) {
  TTextToBinary(Input, Output, Dialect).Run();
}

}  // namespace host
