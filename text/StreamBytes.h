//===- text/StreamBytes.h - Reading the values and names of a tree stream in memory -*- C++ -*-===//
//
// For the readers that walk a stream's bytes without a node class (the JSON form, the tool's
// listing and outline). Internal to the library and its tool; not installed.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/classes/ByteOrder.h"
#include "treecoll/Filer.h"

namespace Treecoll::detail {

inline uint8_t StreamByteAt(std::string_view S, std::size_t Offset) {
  assert(Offset < S.size() && "the walkers check the bytes left before they read one");
  return static_cast<uint8_t>(S[Offset]);
}

/// The little-endian 16-bit integer at `Offset`.
inline uint16_t StreamUInt16At(std::string_view S, std::size_t Offset) {
  assert(Offset <= S.size() && S.size() - Offset >= 2 && "the walkers check the bytes left");
  return host::LoadLE16(reinterpret_cast<const uint8_t*>(S.data()) + Offset);
}

/// The little-endian 32-bit integer at `Offset`.
inline int32_t StreamInt32At(std::string_view S, std::size_t Offset) {
  assert(Offset <= S.size() && S.size() - Offset >= 4 && "the walkers check the bytes left");
  return static_cast<int32_t>(host::LoadLE32(reinterpret_cast<const uint8_t*>(S.data()) + Offset));
}

/// The end of a string value (short, long or empty) at `Offset` below `Limit`, or 0 when none
/// fits there.
inline std::size_t StreamStringEnd(std::string_view S, std::size_t Offset, std::size_t Limit) {
  if (Offset >= Limit) return 0;
  const uint8_t tag = StreamByteAt(S, Offset);
  if (tag == vaNull) return Offset + 1;
  if (tag == vaString) {
    if (Limit - Offset < 2) return 0;
    const std::size_t end = Offset + 2 + StreamByteAt(S, Offset + 1);
    return end <= Limit ? end : 0;
  }
  if (tag == vaLString) {
    if (Limit - Offset < 5) return 0;
    const int32_t length = StreamInt32At(S, Offset + 1);
    if (length < 0 || Limit - Offset - 5 < static_cast<std::size_t>(length)) return 0;
    return Offset + 5 + static_cast<std::size_t>(length);
  }
  return 0;
}

/// The characters of the string value (short, long or empty) spanning [`Offset`, `End`).
inline std::string_view StreamStringText(std::string_view S, std::size_t Offset, std::size_t End) {
  const uint8_t tag = StreamByteAt(S, Offset);
  const std::size_t header = tag == vaNull ? 1 : tag == vaString ? 2 : 5;
  assert(End - Offset >= header && "the walkers find a string's end before its text");
  return S.substr(Offset + header, End - Offset - header);
}

/// True when the value [`Offset`, `End`) is a framed object: tag 9, then a body length that
/// the body fills exactly (an empty body, of length 0 or less, ends the value).
inline bool IsStreamObjectValue(std::string_view S, std::size_t Offset, std::size_t End) {
  const std::size_t size = End - Offset;
  if (size < 5 || StreamByteAt(S, Offset) != vaTrue) return false;
  const int32_t length = StreamInt32At(S, Offset + 1);
  return (length <= 0 && size == 5) || (length > 0 && static_cast<std::size_t>(length) == size - 5);
}

/// True for a name of letters, digits and underscores that does not start with a digit.
inline bool IsIdentifier(std::string_view Name) {
  if (Name.empty()) return false;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    const char c = Name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

/// True when a property record starts at `Offset` below `Limit`: tag 6, a name that is an
/// identifier, and room for the record's end offset after it.
inline bool IsStreamRecordAt(std::string_view S, std::size_t Offset, std::size_t Limit) {
  if (Limit - Offset < 2 || StreamByteAt(S, Offset) != vaString) return false;
  const std::size_t length = StreamByteAt(S, Offset + 1);
  return length > 0 && Limit - Offset >= 2 + length + 4 &&
         IsIdentifier(S.substr(Offset + 2, length));
}

}  // namespace Treecoll::detail
