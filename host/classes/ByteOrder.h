//===- host/classes/ByteOrder.h - Little-endian 32-bit loads and stores -*- C++ -*-===//
//
// Every 32-bit integer of the component format and of the tree stream is little-endian. The
// bytes are assembled one by one, so the result does not depend on the machine's byte order or
// on the alignment of `At`; compilers turn each into a single move where the machine allows.
#pragma once

#include <cstdint>

namespace host {

/// The little-endian 32-bit integer at `At`.
inline uint32_t LoadLE32(const uint8_t* At) noexcept {
  return uint32_t{At[0]} | uint32_t{At[1]} << 8 | uint32_t{At[2]} << 16 | uint32_t{At[3]} << 24;
}

/// Writes `Bits` little-endian to the four bytes at `At`.
inline void StoreLE32(uint8_t* At, uint32_t Bits) noexcept {
  At[0] = static_cast<uint8_t>(Bits);
  At[1] = static_cast<uint8_t>(Bits >> 8);
  At[2] = static_cast<uint8_t>(Bits >> 16);
  At[3] = static_cast<uint8_t>(Bits >> 24);
}

}  // namespace host
