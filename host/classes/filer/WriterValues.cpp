//===- host/classes/filer/WriterValues.cpp - The values of TWriter ------===//
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <type_traits>
#include <variant>

#include "Utf.h"
#include "host/Consts.h"
#include "host/classes/ByteOrder.h"
#include "host/classes/Errors.h"
#include "host/classes/Filer.h"
#include "host/classes/Streams.h"

namespace host {

// Encodes single values into the binary component format, mostly as a tag byte followed by
// little-endian data. All bytes pass through Emit into one buffer, which goes to the stream when
// it is full or when FlushBuffer is called. Names, prefixes and the signature carry no tag, so the
// order of calls alone gives them their meaning. Several methods choose the tag from the value or
// the dialect, and callers cannot count on a fixed size.
TWriter::TWriter(TStream* Stream, int BufSize) : TFiler(Stream, BufSize) {}

TWriter::~TWriter() {
  // Documented: only an explicit FlushBuffer reports a failed write.
  FlushBufferQuietly();
}

void TWriter::FlushBuffer() {
  const size_t n = FBufPos;
  // Reset before the write, so that if the stream throws, the destructor does not send the same
  // bytes again.
  FBufPos = 0;
  FStream->WriteBuffer(FBuffer.data(), static_cast<int64_t>(n));
}

// Copies in pieces as room allows: 10000 bytes into an empty buffer of 4096 go as 4096, 4096 and
// 1808. A full buffer is flushed only when more bytes arrive, so data may stay pending after any
// call.
void TWriter::Emit(const void* Data, size_t Count) {
  const auto* in = static_cast<const uint8_t*>(Data);
  while (Count > 0) {
    assert(FBufPos <= FBuffer.size() && "the bytes not yet flushed fit in the buffer");
    if (FBufPos == FBuffer.size()) FlushBuffer();
    const size_t n = std::min(Count, FBuffer.size() - FBufPos);
    std::memcpy(FBuffer.data() + FBufPos, in, n);
    FBufPos += n;
    in += n;
    Count -= n;
  }
}

void TWriter::Write(const void* Buffer, int64_t Count) {
  if (Count < 0) throw EWriteError(SWriteError);
  Emit(Buffer, static_cast<size_t>(Count));
}

int64_t TWriter::Position() {
  // Bytes still in the buffer count as written, though the stream has not seen them.
  return FStream->GetPosition() + static_cast<int64_t>(FBufPos);
}

void TWriter::WriteValue(TValueType Value) {
  Emit(&Value, 1);
}

void TWriter::WriteSignature() {
  Emit(FilerSignature, 4);
}

// The high four bits are all set to mark a prefix and the low four hold the flags. With no flags
// nothing is written, and the position is dropped unless ffChildPos is set.
void TWriter::WritePrefix(TFilerFlags Flags, int32_t AChildPos) {
  if (Flags == 0) return;
  const auto prefix = static_cast<uint8_t>(0xF0 | (Flags & 0x0F));
  Emit(&prefix, 1);
  if ((Flags & ffChildPos) != 0) WriteInteger(AChildPos);
}

void TWriter::WriteStr(const std::string& Value) {
  if (Value.size() > 255) throw EWriteError(SWriteError);
  const auto n = static_cast<uint8_t>(Value.size());
  Emit(&n, 1);
  Emit(Value.data(), Value.size());
}

// Up to 255 bytes the length takes one byte, from 256 on it takes four under another tag.
void TWriter::WriteString(const std::string& Value) {
  if (Value.size() <= 255) {
    WriteValue(vaString);
    WriteStr(Value);
    return;
  }
  if (Value.size() > INT32_MAX) throw EWriteError(SWriteError);
  WriteValue(vaLString);
  uint8_t n[4];
  StoreLE32(n, static_cast<uint32_t>(Value.size()));
  Emit(n, 4);
  Emit(Value.data(), Value.size());
}

void TWriter::WriteWideString(const std::u16string& Value) {
  // Plain ASCII needs no wide form; so the text form, which marks wide strings by their codes
  // above 127, gives every wide string back with its own tag.
  if (std::all_of(Value.begin(), Value.end(), [](char16_t c) { return c <= 127; })) {
    // Each unit is at most 127, so narrowing loses nothing. An empty string also comes this way.
    return WriteString(std::string(Value.begin(), Value.end()));
  }
  if (Value.size() > INT32_MAX / 2) throw EWriteError(SWriteError);
  WriteValue(vaWString);
  uint8_t n[4];
  // The count is in 16-bit units, not bytes: three units give a count of 3 and six bytes of data.
  StoreLE32(n, static_cast<uint32_t>(Value.size()));
  Emit(n, 4);
  for (char16_t unit : Value) {
    uint8_t b[2];
    StoreLE16(b, unit);
    Emit(b, 2);
  }
}

// These four words are stored as bare tags in any letter case, so "TRUE" becomes vaTrue; other
// identifiers keep their text.
void TWriter::WriteIdent(const std::string& Ident) {
  if (filer::SameName(Ident, "False")) {
    WriteValue(vaFalse);
  } else if (filer::SameName(Ident, "True")) {
    WriteValue(vaTrue);
  } else if (filer::SameName(Ident, "nil")) {
    WriteValue(vaNil);
  } else if (filer::SameName(Ident, "Null")) {
    WriteValue(vaNull);
  } else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

// Picks the smallest signed size that holds the value: 127 takes one byte, 128 takes two. Negative
// values keep their low bytes, so -2 is stored as FE.
void TWriter::WriteInteger(int64_t Value) {
  TValueType tag = vaInt64;
  int size = 8;
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    tag = vaInt8;
    size = 1;
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    tag = vaInt16;
    size = 2;
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    tag = vaInt32;
    size = 4;
  }
  WriteValue(tag);
  uint8_t b[8];
  StoreLEBytes(b, static_cast<uint64_t>(Value), size);
  Emit(b, static_cast<size_t>(size));
}

void TWriter::WriteFloat(long double Value) {
  WriteValue(vaExtended);
  // Takes the first ten bytes of the value in memory, which relies on long double being the 80-bit
  // x87 format.
  Emit(&Value, 10);
}

void TWriter::WriteTagged(TValueType Tag, uint64_t Bits, int Size) {
  WriteValue(Tag);
  uint8_t b[8];
  StoreLEBytes(b, Bits, Size);
  Emit(b, static_cast<size_t>(Size));
}

void TWriter::WriteSingle(float Value) {
  WriteTagged(vaSingle, std::bit_cast<uint32_t>(Value), 4);
}

void TWriter::WriteDouble(double Value) {
  // In the Free Pascal dialect a double is widened and stored as an extended.
  if (FDialect == TFilerDialect::FreePascal) return WriteFloat(Value);
  WriteTagged(vaDouble, std::bit_cast<uint64_t>(Value), 8);
}

void TWriter::WriteQWord(uint64_t Value) {
  // Only values above the Int64 maximum need the unsigned tag.
  if (Value <= INT64_MAX) return WriteInteger(static_cast<int64_t>(Value));
  WriteTagged(vaQWord, Value, 8);
}

void TWriter::WriteDate(double Value) {
  WriteTagged(vaDate, std::bit_cast<uint64_t>(Value), 8);
}

// Value counts ten-thousandths: 1.25 is passed as 12500.
void TWriter::WriteCurrency(int64_t Value) {
  WriteTagged(vaCurrency, static_cast<uint64_t>(Value), 8);
}

void TWriter::WriteSet(const std::vector<std::string>& Names) {
  WriteValue(vaSet);
  for (const std::string& name : Names) WriteStr(name);
  // An empty name ends the set, so an empty element in Names would cut it short for a reader.
  WriteStr("");
}

void TWriter::WriteBinary(const void* Data, int64_t Count) {
  if (Count < 0 || Count > INT32_MAX) throw EWriteError(SWriteError);
  WriteValue(vaBinary);
  uint8_t n[4];
  StoreLE32(n, static_cast<uint32_t>(Count));
  Emit(n, 4);
  Emit(Data, static_cast<size_t>(Count));
}

// An unassigned variant becomes vaNil and a Null one vaNull, so the two stay distinct.
void TWriter::WriteVariant(const TVariant& Value) {
  std::visit(
      [this](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          WriteValue(vaNil);
        } else if constexpr (std::is_same_v<V, TVariant::TNull>) {
          WriteValue(vaNull);
        } else if constexpr (std::is_same_v<V, bool>) {
          WriteBoolean(v);
        } else if constexpr (std::is_same_v<V, int64_t>) {
          WriteInteger(v);
        } else if constexpr (std::is_same_v<V, long double>) {
          WriteFloat(v);
        } else if constexpr (std::is_same_v<V, double>) {
          WriteDouble(v);
        } else if constexpr (std::is_same_v<V, float>) {
          WriteSingle(v);
        } else if constexpr (std::is_same_v<V, TVariant::TCurrency>) {
          WriteCurrency(v.TenThousandths);
        } else if constexpr (std::is_same_v<V, TVariant::TDate>) {
          WriteDate(v.Days);
        } else if constexpr (std::is_same_v<V, std::string>) {
          WriteString(v);
        } else {
          // Stops compilation if the variant gains an alternative that has no branch here.
          static_assert(std::is_same_v<V, std::u16string>);
          WriteWideString(v);
        }
      },
      Value.Value());
}

// The name goes out first, so the callback has to write the matching value itself.
void TWriter::DefineProperty(const std::string& Name, TReaderProc, TWriterProc WriteData,
                             bool HasData) {
  if (!HasData || !Assigned(WriteData)) return;
  WriteStr(FPropPath + Name);
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const std::string& Name, TStreamProc, TStreamProc WriteData,
                                   bool HasData) {
  if (!HasData || !Assigned(WriteData)) return;
  // Collected in memory first because the length precedes the bytes. If the callback throws, not
  // even the name has been written.
  TMemoryStream data;
  WriteData(&data);
  WriteStr(FPropPath + Name);
  WriteBinary(data.Memory(), data.GetSize());
}

}  // namespace host
