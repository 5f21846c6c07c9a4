//===- treecoll/Filer.h - The tree stream reader and writer (include Treecoll.h) -*- C++ -*-===//
//
// `TTreeCollFiler` reads and writes the library's binary tree stream over a host stream that
// its caller owns. The stream has no signature, version or checksum: it begins directly with
// the 4-byte length of the root's object body.
//
// Primitives (every integer little-endian two's complement, no padding anywhere):
//
//   SIZE  DESCRIPTION
//   1     value tag (`TValueType`): 0 empty string / list end, 1 list begin, 6 short string,
//         9 object value, 11 set value, 12 long string, 13 nil value, 14 collection value
//   1,2,4 integers (`ShortInt`, `SmallInt`, `LongInt`)
//   10    float: bytes 0-7 the 64-bit significand with its explicit integer bit, bytes 8-9 the
//         15-bit exponent biased by 16383 in bits 0-14 and the sign in bit 15 (the x87
//         double-extended format)
//   var   string: tag 0 for the empty string; tag 6, a length byte n (1-255), n bytes; or tag
//         12, a 4-byte length n, n bytes. Bytes are copied as they are, without terminator.
//
// Examples: "" is 00; "A" is 06 01 41; a string of 256 bytes starts 0C 00 01 00 00;
// SmallInt -2 is FE FF; the float 1.0 is 00 00 00 00 00 00 00 80 FF 3F.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/System.h"
#include "host/classes/Streams.h"

namespace Treecoll {

/// The value tags of the tree stream, numbered as the host's value types. The tree stream
/// uses the host's `vaTrue` (9) as the tag of an object value.
enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaString = 6,
  vaTrue = 9,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
};

/// The message of a filer used without stream.
inline constexpr const char* SStreamNotAssigned = "Stream not assigned";

/// Reader and writer of the tree stream. It never owns its stream; reads and writes move
/// exactly the bytes asked for or raise the host's `EReadError` / `EWriteError`. Every
/// operation except construction, `SetStream` and `CheckStream` needs a stream.
class TTreeCollFiler : public host::TObject {
  QUORVEL_CLASS(TTreeCollFiler, host::TObject)

 public:
  /// A filer over `AStream`, which may be nil; nothing is read or written.
  explicit TTreeCollFiler(host::TStream* AStream) noexcept : FStream(AStream) {}
  /// Leaves the stream alone.
  ~TTreeCollFiler() override = default;

  host::TStream* GetStream() const noexcept { return FStream; }
  /// Replaces the stream, without any check.
  void SetStream(host::TStream* AStream) noexcept { FStream = AStream; }
  /// Raises `host::Exception` "Stream not assigned" when the stream is nil.
  void CheckStream() const;

  /// Moves the stream's position (origin 0 from the beginning, 1 from the current position);
  /// returns the new position.
  int64_t Seek(int32_t Offset, uint16_t Origin);
  /// True at or beyond the end of the stream.
  bool Eof();
  /// True at position 0.
  bool Bof();

  /// Moves exactly `Count` bytes from the stream; `EReadError` when fewer remain.
  void Read(void* Buffer, int32_t Count);
  /// Moves exactly `Count` bytes to the stream; the stream's write error when it cannot.
  void Write(const void* Buffer, int32_t Count);

  TValueType ReadValue();
  void WriteValue(TValueType Value);
  /// The next tag, without consuming it.
  TValueType NextValue();

  char ReadChar();
  void WriteChar(char Value);
  int8_t ReadShortInt();
  void WriteShortInt(int8_t Value);
  int16_t ReadSmallInt();
  void WriteSmallInt(int16_t Value);
  int32_t ReadLongInt();
  void WriteLongInt(int32_t Value);
  /// 10 bytes; every finite value, infinity and NaN of the 10-byte form converts exactly.
  long double ReadFloat();
  void WriteFloat(long double Value);

  /// Writes tag 0 for "", tag 6 and a length byte up to 255 bytes, else tag 12 and a 4-byte
  /// length; then the bytes.
  void WriteString(std::string_view Value);
  /// Reads a string of tag 0, 6 or 12. Another tag raises `EReadError`
  /// (SInvalidPropertyValue) with the tag consumed; a length beyond what remains, or a
  /// negative one, raises `EReadError` before anything is allocated for it.
  std::string ReadString();

  /// Tag 1.
  void WriteListBegin();
  /// Tag 0.
  void WriteListEnd();
  /// Steps over one framed object: reads its 4-byte body length and moves past the body.
  void SkipClass();

 private:
  host::TStream* FStream;
};

}  // namespace Treecoll
