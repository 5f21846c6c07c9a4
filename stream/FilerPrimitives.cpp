//===- stream/FilerPrimitives.cpp - Tags, integers, floats and strings of the tree stream -===//
#include "treecoll/Filer.h"

#include "host/Consts.h"
#include "host/classes/ByteOrder.h"
#include "host/classes/Errors.h"
#include "stream/ExtendedFloat.h"

namespace Treecoll {

namespace {

// The bytes are assembled as an unsigned little-endian number and only then cast to the signed
// type, so FE FF read as `int16_t` gives -2 whatever the machine's byte order.
template <class I>
I ReadFixed(TTreeCollFiler& Filer) {
  uint8_t bytes[sizeof(I)];
  Filer.Read(bytes, sizeof(I));
  return static_cast<I>(host::LoadLE<std::make_unsigned_t<I>>(bytes));
}

template <class I>
void WriteFixed(TTreeCollFiler& Filer, I Value) {
  uint8_t bytes[sizeof(I)];
  host::StoreLE(bytes, static_cast<std::make_unsigned_t<I>>(Value));
  Filer.Write(bytes, sizeof(I));
}

}  // namespace

// The primitives below use `FStream` without testing it, so an operation that may run on a filer
// with no stream calls this first.
void TTreeCollFiler::CheckStream() const {
  if (FStream == nullptr) throw host::Exception(SStreamNotAssigned);
}

int64_t TTreeCollFiler::Seek(int32_t Offset, uint16_t Origin) {
  return FStream->Seek(Offset, Origin);
}

bool TTreeCollFiler::Eof() {
  // The comparison is not an equality because a position beyond the end must count as the end too.
  return FStream->GetPosition() >= FStream->GetSize();
}

bool TTreeCollFiler::Bof() {
  return FStream->GetPosition() == 0;
}

void TTreeCollFiler::Read(void* Buffer, int32_t Count) {
  FStream->ReadBuffer(Buffer, Count);
}

void TTreeCollFiler::Write(const void* Buffer, int32_t Count) {
  FStream->WriteBuffer(Buffer, Count);
}

// The byte is cast without a range check, so the caller must deal with tags it does not expect, as
// `ReadString` does in its default case.
TValueType TTreeCollFiler::ReadValue() {
  uint8_t tag;
  Read(&tag, 1);
  return static_cast<TValueType>(tag);
}

void TTreeCollFiler::WriteValue(TValueType Value) {
  Write(&Value, 1);
}

// Peeks by reading the tag and stepping back one byte, so the stream must be able to seek; the
// next read gets the same tag again.
TValueType TTreeCollFiler::NextValue() {
  const TValueType tag = ReadValue();
  Seek(-1, host::soFromCurrent);
  return tag;
}

char TTreeCollFiler::ReadChar() {
  char c;
  Read(&c, 1);
  return c;
}

void TTreeCollFiler::WriteChar(char Value) {
  Write(&Value, 1);
}

int8_t TTreeCollFiler::ReadShortInt() {
  return ReadFixed<int8_t>(*this);
}

void TTreeCollFiler::WriteShortInt(int8_t Value) {
  WriteFixed(*this, Value);
}

int16_t TTreeCollFiler::ReadSmallInt() {
  return ReadFixed<int16_t>(*this);
}

void TTreeCollFiler::WriteSmallInt(int16_t Value) {
  WriteFixed(*this, Value);
}

int32_t TTreeCollFiler::ReadLongInt() {
  return ReadFixed<int32_t>(*this);
}

void TTreeCollFiler::WriteLongInt(int32_t Value) {
  WriteFixed(*this, Value);
}

// Ten bytes are read whatever the size of `long double` is here, which keeps the stream's layout
// the same across platforms.
long double TTreeCollFiler::ReadFloat() {
  uint8_t bytes[detail::kExtendedSize];
  Read(bytes, detail::kExtendedSize);
  return detail::DecodeExtended(bytes);
}

void TTreeCollFiler::WriteFloat(long double Value) {
  uint8_t bytes[detail::kExtendedSize];
  detail::EncodeExtended(Value, bytes);
  Write(bytes, detail::kExtendedSize);
}

// The shortest of three forms is chosen by length: an empty string is one byte, 255 characters
// take 2 + 255 = 257 bytes, and 256 characters take 1 + 4 + 256 = 261.
void TTreeCollFiler::WriteString(std::string_view Value) {
  const auto n = static_cast<int32_t>(Value.size());
  if (n == 0) return WriteValue(vaNull);
  if (n <= 255) {
    const uint8_t head[2] = {vaString, static_cast<uint8_t>(n)};
    Write(head, 2);
  } else {
    WriteValue(vaLString);
    WriteLongInt(n);
  }
  Write(Value.data(), n);
}

std::string TTreeCollFiler::ReadString() {
  int32_t n = 0;
  switch (ReadValue()) {
    case vaNull:
      return {};
    case vaString:
      // `char` may be signed, so without the cast to `uint8_t` a length of 200 could arrive as
      // -56.
      n = static_cast<uint8_t>(ReadChar());
      break;
    case vaLString:
      // This length is signed: FF FF FF FF is read as -1, which the test for negative lengths
      // refuses before it could turn into a huge `size_t`.
      n = ReadLongInt();
      break;
    default:
      throw host::EReadError(host::SInvalidPropertyValue);
  }
  // The length is checked against what the stream still holds before any room is made.
  if (n < 0 || n > FStream->GetSize() - FStream->GetPosition()) {
    throw host::EReadError(host::SReadError);
  }
  std::string s(static_cast<std::size_t>(n), '\0');
  Read(s.data(), n);
  return s;
}

void TTreeCollFiler::WriteListBegin() {
  WriteValue(vaList);
}

// The end mark is the same byte that `WriteString` writes for an empty string, so a reader must
// know from its place in the list which of the two it is looking at.
void TTreeCollFiler::WriteListEnd() {
  WriteValue(vaNull);
}

// The length does not include its own four bytes: with a length of 20 the stream ends up 24 bytes
// past where it stood.
void TTreeCollFiler::SkipClass() {
  const int32_t length = ReadLongInt();
  Seek(length, host::soFromCurrent);
}

}  // namespace Treecoll
