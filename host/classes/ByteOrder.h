//===- host/classes/ByteOrder.h - Little-endian loads and stores -*- C++ -*-===//
//
// Every integer of the component format and of the tree stream is little-endian. On a
// little-endian machine a load or store of a fixed width is one `memcpy`, which compilers turn
// into a single unaligned move; elsewhere the bytes are assembled one by one, so the result never
// depends on the machine's byte order or on the alignment of `At`.
#pragma once

#include <bit>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace host {

/// The little-endian unsigned integer of `sizeof(U)` bytes at `At`.
template <std::unsigned_integral U>
inline U LoadLE(const uint8_t* At) noexcept {
  U bits;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, At, sizeof(U));
  } else {
    bits = 0;
    for (std::size_t i = sizeof(U); i-- > 0;) bits = static_cast<U>(bits << 8 | At[i]);
  }
  return bits;
}

/// Writes `Bits` little-endian to the `sizeof(U)` bytes at `At`.
template <std::unsigned_integral U>
inline void StoreLE(uint8_t* At, U Bits) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(At, &Bits, sizeof(U));
  } else {
    for (std::size_t i = 0; i < sizeof(U); ++i) At[i] = static_cast<uint8_t>(Bits >> (8 * i));
  }
}

inline uint16_t LoadLE16(const uint8_t* At) noexcept {
  return LoadLE<uint16_t>(At);
}
inline uint32_t LoadLE32(const uint8_t* At) noexcept {
  return LoadLE<uint32_t>(At);
}
inline uint64_t LoadLE64(const uint8_t* At) noexcept {
  return LoadLE<uint64_t>(At);
}
inline void StoreLE16(uint8_t* At, uint16_t Bits) noexcept {
  StoreLE(At, Bits);
}
inline void StoreLE32(uint8_t* At, uint32_t Bits) noexcept {
  StoreLE(At, Bits);
}
inline void StoreLE64(uint8_t* At, uint64_t Bits) noexcept {
  StoreLE(At, Bits);
}

/// The little-endian integer of `Count` bytes (1 to 8) at `At`, zero-extended: for widths that
/// are known only at run time, as a value's tag gives them. The widths of the integer types are
/// one move each (the tree stream's writer and reader use it for every ordinal); a constant
/// evaluation goes byte by byte.
constexpr uint64_t LoadLEBytes(const uint8_t* At, int Count) noexcept {
  assert(Count >= 1 && Count <= 8 && "a value's tag gives a width of 1 to 8 bytes");
  if (!std::is_constant_evaluated()) {
    if (Count == 2) return LoadLE16(At);
    if (Count == 4) return LoadLE32(At);
    if (Count == 8) return LoadLE64(At);
  }
  uint64_t bits = 0;
  for (int i = Count; i-- > 0;) bits = bits << 8 | At[i];
  return bits;
}

/// Writes the low `Count` bytes (1 to 8) of `Bits` little-endian to `At`, as `LoadLEBytes`
/// reads them.
constexpr void StoreLEBytes(uint8_t* At, uint64_t Bits, int Count) noexcept {
  assert(Count >= 1 && Count <= 8 && "a value's tag gives a width of 1 to 8 bytes");
  if (!std::is_constant_evaluated()) {
    if (Count == 2) return StoreLE16(At, static_cast<uint16_t>(Bits));
    if (Count == 4) return StoreLE32(At, static_cast<uint32_t>(Bits));
    if (Count == 8) return StoreLE64(At, Bits);
  }
  for (int i = 0; i < Count; ++i) At[i] = static_cast<uint8_t>(Bits >> (8 * i));
}

/// `Bits` read as a two's-complement integer of `Count` bytes (1 to 8), widened with its sign.
constexpr int64_t SignExtend(uint64_t Bits, int Count) noexcept {
  assert(Count >= 1 && Count <= 8 && "a value's tag gives a width of 1 to 8 bytes");
  const int unused = 64 - 8 * Count;
  return static_cast<int64_t>(Bits << unused) >> unused;
}

}  // namespace host
