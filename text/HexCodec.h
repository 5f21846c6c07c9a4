//===- text/HexCodec.h - The hex text form of a tree stream (internal) -*- C++ -*-===//
//
// Internal header of the text forms: it is not installed and not part of the API. The library's
// text and file functions and the treecoll tool share it, so that both write and read the very
// same text.
//
// The hex text form of a byte string, and what decoding accepts beyond what the encoder writes,
// are described in include/treecoll/TextForm.h. The decoder stops at the closing brace or at
// the first pair that is not two hex digits, and never reads beyond the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Treecoll::hexcodec {

/// Bytes per chunk, i.e. per line of a text with line breaks.
inline constexpr size_t kChunkBytes = 32;

/// The number of characters `encodeHexText` writes for `Size` bytes.
size_t EncodedSize(size_t Size, bool LineBreaks) noexcept;

/// Writes the hex text form of `Data[0, Size)`, braces included, to `Out`, which must have room
/// for `encodedSize(Size, LineBreaks)` characters. Returns the number of characters written.
size_t EncodeHexText(const uint8_t* Data, size_t Size, bool LineBreaks, char* Out) noexcept;

/// The hex text form of `Data[0, Size)` as a string.
std::string HexText(const uint8_t* Data, size_t Size, bool LineBreaks);

/// The tree file form of `Data[0, Size)`: the text with line breaks asked for, then CR LF.
std::string HexFile(const uint8_t* Data, size_t Size);

/// Why decoding stopped.
enum class THexStop : uint8_t {
  Closed,     ///< at the closing brace: the text is well formed
  BadDigit,   ///< at a character that is neither a hex digit, CR, LF nor (before a pair) "}"
  OddDigits,  ///< at a "}" that stands between the two digits of a pair
  Unclosed,   ///< at the end of the text (or a NUL) before any closing brace
};

/// The outcome of `decodeHexText`.
struct THexDecoded {
  THexStop Stop = THexStop::Unclosed;
  size_t Bytes = 0;   ///< bytes decoded before the stop
  size_t Offset = 0;  ///< offset in the text of the character decoding stopped at
};

/// The most bytes `decodeHexText` can produce from `Text`.
inline size_t DecodedCapacity(std::string_view Text) noexcept {
  return Text.size() / 2;
}

/// Decodes the hex text `Text` into `Out`, which must have room for `decodedCapacity(Text)`
/// bytes. Runs once over the text; never reads outside it and never writes more bytes than it
/// reports. Only `THexStop::Closed` means well-formed text; for every other stop the bytes
/// before it are decoded and `Offset` tells where it stopped.
THexDecoded DecodeHexText(std::string_view Text, uint8_t* Out) noexcept;

/// Lets the codec use the processor's vector instructions where it has them (the default) or
/// not; returns the previous setting. For tests and benchmarks, which check that both paths
/// agree; results never depend on it.
bool SetVectorInstructions(bool Enabled) noexcept;

/// A one-line description of a stop other than `THexStop::Closed`, for error messages, e.g.
/// "Invalid tree text: character 'G' at offset 12 is not a hex digit".
std::string DescribeHexStop(const THexDecoded& Result, std::string_view Text);

}  // namespace Treecoll::hexcodec
