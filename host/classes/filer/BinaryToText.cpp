//===- host/classes/filer/BinaryToText.cpp - ObjectBinaryToText ---------===//
//
// One pass over the image with an explicit stack of open objects, lists, collections and
// collection items, so that nesting costs no native stack.
#include <string>
#include <string_view>
#include <vector>

#include "ConversionFrames.h"
#include "FloatText.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/ByteOrder.h"
#include "host/classes/Errors.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

using filer::TFrameKind;

constexpr size_t kLineLength = 64;
constexpr int kBytesPerLine = 32;
constexpr std::string_view kEol = "\r\n";

/// Collects the text and hands it to the stream in large pieces.
class TTextOut {
 public:
  explicit TTextOut(TStream* Stream) : FStream(Stream) {}
  void Put(std::string_view Text) {
    FText += Text;
    if (FText.size() >= 64 * 1024) Flush();
  }
  void Indent(int Level) { FText.append(static_cast<size_t>(Level) * 2, ' '); }
  void NewLine(int Level) {
    Put(kEol);
    Indent(Level);
  }
  void Flush() {
    FStream->WriteBuffer(FText.data(), static_cast<int64_t>(FText.size()));
    FText.clear();
  }

 private:
  TStream* FStream;
  std::string FText;
};

/// A string as quoted parts and #nnn codes, split into lines of 64 characters. `Units` are
/// bytes of an 8-bit string or UTF-16 code units of a wide one (`Wide`), of which those above
/// 127 are written as codes.
template <class Unit>
void WriteQuoted(TTextOut& Out, const std::basic_string<Unit>& Units, bool Wide, int Level) {
  const size_t length = Units.size();
  if (length == 0) {
    Out.Put("''");
    return;
  }
  auto code = [&](size_t i) { return static_cast<uint32_t>(Units[i]) & (Wide ? 0xFFFF : 0xFF); };
  auto plain = [&](size_t i) {
    const uint32_t c = code(i);
    return c >= ' ' && c != '\'' && (!Wide || c <= 127);
  };
  if (length > kLineLength) Out.NewLine(Level + 1);
  size_t i = 0;
  size_t lineStart = 0;
  while (i < length) {
    bool lineBreak = false;
    if (plain(i)) {
      const size_t from = i;
      do {
        ++i;
      } while (i < length && plain(i) && i - lineStart < kLineLength);
      lineBreak = i - lineStart >= kLineLength;
      std::string part = "'";
      for (size_t k = from; k < i; ++k) part += static_cast<char>(code(k));
      Out.Put(part + "'");
    } else {
      Out.Put("#" + std::to_string(code(i)));
      ++i;
      lineBreak = i - lineStart >= kLineLength;
    }
    if (lineBreak && i < length) {
      Out.Put(" +");
      Out.NewLine(Level + 1);
      lineStart = i;
    }
  }
}

void WriteBinary(TTextOut& Out, TReader& Reader, int Level) {
  Reader.CheckValue(vaBinary);
  uint8_t n[4];
  Reader.Read(n, 4);
  int64_t count = static_cast<int32_t>(LoadLE32(n));
  if (count < 0) throw EReadError(SInvalidImage);
  Out.Put("{");
  const bool multiLine = count >= kBytesPerLine;
  static constexpr char kHex[] = "0123456789ABCDEF";
  while (count > 0) {
    if (multiLine) Out.NewLine(Level + 1);
    const int take = count >= kBytesPerLine ? kBytesPerLine : static_cast<int>(count);
    uint8_t bytes[kBytesPerLine];
    Reader.Read(bytes, take);
    std::string hex;
    for (int k = 0; k < take; ++k) {
      hex += kHex[bytes[k] >> 4];
      hex += kHex[bytes[k] & 15];
    }
    Out.Put(hex);
    count -= take;
  }
  Out.Put("}");
}

struct TFrame {
  TFrameKind Kind;
  int Level;          // indent of the object or item header, or of the value's property
  bool EndsProperty;  // a line end follows when the frame closes
};

class TBinaryToText {
 public:
  TBinaryToText(TStream* Input, TStream* Output, TFilerDialect Dialect)
      : FReader(Input, 4096), FOut(Output) {
    FReader.SetDialect(Dialect);
  }

  void Run() {
    FReader.ReadSignature();
    OpenObject(0);
    while (!FStack.Empty()) Step();
    FOut.Flush();
  }

 private:
  void Push(TFrame Frame) {
    FStack.Push(Frame, [](const std::string& Message) { throw EReadError(Message); });
  }

  void OpenObject(int Level) {
    TFilerFlags flags = 0;
    int32_t position = 0;
    FReader.ReadPrefix(flags, position);
    const std::string className = FReader.ReadStr();
    const std::string name = FReader.ReadStr();
    FOut.Indent(Level);
    if ((flags & ffInherited) != 0) {
      FOut.Put("inherited ");
    } else if ((flags & ffInline) != 0) {
      FOut.Put("inline ");
    } else {
      FOut.Put("object ");
    }
    if (!name.empty()) FOut.Put(name + ": ");
    FOut.Put(className);
    if ((flags & ffChildPos) != 0) FOut.Put(" [" + std::to_string(position) + "]");
    FOut.Put(kEol);
    Push({TFrameKind::ObjectProps, Level, false});
  }

  void Property(int Level) {
    FOut.Indent(Level);
    FOut.Put(FReader.ReadStr() + " = ");
    Value(Level, true);
  }

  void Value(int Level, bool EndsProperty) {
    switch (FReader.NextValue()) {
      case vaList:
        FReader.ReadValue();
        FOut.Put("(");
        Push({TFrameKind::List, Level, EndsProperty});
        return;
      case vaCollection:
        FReader.ReadValue();
        FOut.Put("<");
        Push({TFrameKind::Collection, Level, EndsProperty});
        return;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        FOut.Put(std::to_string(FReader.ReadInt64()));
        break;
      case vaQWord: {
        FReader.ReadValue();
        uint8_t b[8];
        FReader.Read(b, 8);
        FOut.Put(std::to_string(LoadLE64(b)));
        break;
      }
      case vaExtended:
      case vaDouble:
        // The text has no double form: a double reads back as the extended that holds it
        // exactly, so it is written with the digits of that extended.
        FOut.Put(filer::FloatText(FReader.ReadFloat()));
        break;
      case vaSingle:
        FOut.Put(filer::FloatText(FReader.ReadSingle()) + "s");
        break;
      case vaDate:
        FOut.Put(filer::FloatText(FReader.ReadDate()) + "d");
        break;
      case vaCurrency:
        FOut.Put(std::to_string(FReader.ReadCurrency()) + "c");
        break;
      case vaString:
      case vaLString:
      case vaUTF8String:
        WriteQuoted(FOut, FReader.ReadString(), false, Level);
        break;
      case vaWString:
        WriteQuoted(FOut, FReader.ReadWideString(), true, Level);
        break;
      case vaIdent:
      case vaFalse:
      case vaTrue:
      case vaNil:
      case vaNull:
        FOut.Put(FReader.ReadIdent());
        break;
      case vaBinary:
        WriteBinary(FOut, FReader, Level);
        break;
      case vaSet: {
        std::string text = "[";
        for (const std::string& name : FReader.ReadSet()) {
          if (text.size() > 1) text += ", ";
          text += name;
        }
        FOut.Put(text + "]");
        break;
      }
      default:
        throw EReadError(SInvalidImage);
    }
    if (EndsProperty) FOut.Put(kEol);
  }

  /// Reads the end of the open list and closes its frame with `Text`: right after the last
  /// value, or on a line of its own at `Level` (the "end" of an object or an item).
  void Close(bool EndsLine, std::string_view Text, int Level = -1) {
    FReader.ReadListEnd();
    FStack.Pop();
    if (Level >= 0) FOut.Indent(Level);
    FOut.Put(Text);
    if (EndsLine) FOut.Put(kEol);
  }

  void Step() {
    const TFrame frame = FStack.Top();
    const bool atEnd = FReader.EndOfList();
    switch (frame.Kind) {
      case TFrameKind::ObjectProps:
        if (!atEnd) return Property(frame.Level + 1);
        FReader.ReadListEnd();
        FStack.Top().Kind = TFrameKind::ObjectChildren;
        return;
      case TFrameKind::ObjectChildren:
        if (!atEnd) return OpenObject(frame.Level + 1);
        return Close(true, "end", frame.Level);
      case TFrameKind::ItemProps:
        if (!atEnd) return Property(frame.Level + 1);
        return Close(false, "end", frame.Level);
      case TFrameKind::List:
        if (atEnd) return Close(frame.EndsProperty, ")");
        FOut.NewLine(frame.Level + 1);
        return Value(frame.Level + 1, false);
      case TFrameKind::Collection:
        if (atEnd) return Close(frame.EndsProperty, ">");
        FOut.NewLine(frame.Level + 1);
        FOut.Put("item");
        if (const TValueType next = FReader.NextValue();
            next == vaInt8 || next == vaInt16 || next == vaInt32) {
          FOut.Put(" [" + std::to_string(FReader.ReadInteger()) + "]");
        }
        FOut.Put(kEol);
        FReader.ReadListBegin();
        Push({TFrameKind::ItemProps, frame.Level + 1, false});
        return;
    }
  }

  TReader FReader;
  TTextOut FOut;
  filer::TFrameStack<TFrame> FStack;
};

}  // namespace

void ObjectBinaryToText(TStream* Input, TStream* Output, TFilerDialect Dialect) {
  TBinaryToText(Input, Output, Dialect).Run();
}

void ObjectResourceToText(TStream* Input, TStream* Output, TFilerDialect Dialect) {
  Input->ReadResHeader();
  ObjectBinaryToText(Input, Output, Dialect);
}

}  // namespace host
