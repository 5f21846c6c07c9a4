//===- text/JsonFormParts.h - What both directions of the JSON form share (internal) -*- C++
//-*-===//
//
// Internal to the library; not installed. Plain hex for byte runs, the writer's own form of a
// string value, and the check that bytes are well-formed UTF-8 (what a JSON string can carry).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Treecoll::jsonform {

/// Lines of the JSON form are indented by two spaces per level up to this depth, no further.
inline constexpr unsigned kMaxIndent = 16;

/// `Bytes` as upper-case hex digits, two per byte.
std::string HexOf(std::string_view Bytes);
/// The bytes of even-length hex text in either case; nothing when it is no such text.
std::optional<std::string> BytesOfHex(std::string_view Hex);

/// Appends the string value of `Text` as the tree stream's writer stores it: tag 0 when empty,
/// tag 6 and a length byte up to 255 bytes, else tag 12 and a 4-byte length.
void AppendStringValue(std::string& Out, std::string_view Text);
void AppendUInt16(std::string& Out, uint16_t Value);
void AppendInt32(std::string& Out, int32_t Value);

/// True when `Bytes` is well-formed UTF-8.
bool IsUtf8(std::string_view Bytes) noexcept;

}  // namespace Treecoll::jsonform
