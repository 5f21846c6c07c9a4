//===- support/StreamBuilder.h - Tree streams built by hand, byte by byte -*- C++ -*-===//
//
// The pieces of a tree stream as its reader takes them: little-endian lengths and counts, short
// strings, framed bodies, property records with their end offsets. The tool's tests and the
// hostile streams of the robustness tests build their images from them.
#pragma once

#include <cstdint>
#include <string>

#include "host/classes/ByteOrder.h"

namespace quorvel_test {

/// The 4 little-endian bytes of `Value`.
inline std::string Int32(int32_t Value) {
  uint8_t b[4];
  host::StoreLE32(b, static_cast<uint32_t>(Value));
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

/// One byte, usually a value tag.
inline std::string Tag(uint8_t Tag) {
  return std::string(1, static_cast<char>(Tag));
}

/// A short-string value (tag 6).
inline std::string Str(const std::string& S) {
  return std::string{'\x06', static_cast<char>(S.size())} + S;
}

/// A framed object: the body length, then the body.
inline std::string Frame(const std::string& Body) {
  return Int32(static_cast<int32_t>(Body.size())) + Body;
}

/// An object body under construction: records get end offsets counted from its first byte.
class TBody {
 public:
  TBody& Record(const std::string& Name, const std::string& Value) {
    FBytes += Str(Name);
    FBytes += Int32(static_cast<int32_t>(FBytes.size() + 4 + Value.size()));
    FBytes += Value;
    return *this;
  }
  TBody& Raw(const std::string& Bytes) {
    FBytes += Bytes;
    return *this;
  }
  std::string Framed() const { return Frame(FBytes); }
  const std::string& Bytes() const { return FBytes; }

 private:
  std::string FBytes;
};

}  // namespace quorvel_test
