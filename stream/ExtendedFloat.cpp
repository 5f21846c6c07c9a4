//===- stream/ExtendedFloat.cpp - The 10-byte float form of the tree stream -===//
#include "stream/ExtendedFloat.h"

#include <cmath>
#include <limits>

#include "host/classes/ByteOrder.h"

namespace Treecoll::detail {

namespace {

// The stored exponent is the true one plus this bias, so 1.0 is stored with 16383.
constexpr int kBias = 16383;
constexpr int kMaxExponent = 0x7FFF;
// This form stores the leading 1 of a normal number explicitly, as the top bit of the significand.
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

void Store(uint64_t Significand, unsigned SignAndExponent, uint8_t* Out) {
  host::StoreLE64(Out, Significand);
  host::StoreLE16(Out + 8, static_cast<uint16_t>(SignAndExponent));
}

}  // namespace

void EncodeExtended(long double Value, uint8_t* Out) {
  const unsigned sign = std::signbit(Value) ? 0x8000u : 0u;
  // NaN, infinity and zero leave first, since `frexp` cannot bring them into [0.5, 1). A NaN keeps
  // its sign but not its payload.
  if (std::isnan(Value)) return Store(kIntegerBit | (kIntegerBit >> 1), sign | kMaxExponent, Out);
  if (std::isinf(Value)) return Store(kIntegerBit, sign | kMaxExponent, Out);
  if (Value == 0) return Store(0, sign, Out);
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(Value), &exponent);  // in [0.5, 1)
  // For 1.0, `frexp` gives 0.5 and exponent 1, so the significand is 2^63 and the biased exponent
  // 1 - 1 + 16383 = 16383.
  uint64_t significand = static_cast<uint64_t>(std::ldexp(fraction, 64));
  int biased = exponent - 1 + kBias;
  if (biased <= 0) {  // a denormal: the integer bit is clear and the exponent field is 0
    const int shift = 1 - biased;
    // Shifting a 64-bit value by 64 or more is undefined, so such tiny values become 0 explicitly.
    // Bits shifted out are truncated, not rounded.
    significand = shift < 64 ? significand >> shift : 0;
    biased = 0;
  }
  if (biased >= kMaxExponent) return Store(kIntegerBit, sign | kMaxExponent, Out);
  Store(significand, sign | static_cast<unsigned>(biased), Out);
}

long double DecodeExtended(const uint8_t* In) {
  const uint64_t significand = host::LoadLE64(In);
  const unsigned word = host::LoadLE16(In + 8);
  const int biased = static_cast<int>(word & kMaxExponent);
  const bool negative = (word & 0x8000u) != 0;
  long double magnitude;
  if (biased == kMaxExponent) {
    // The left shift discards the integer bit, so only the fraction bits separate infinity from
    // NaN.
    magnitude = (significand << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                        : std::numeric_limits<long double>::quiet_NaN();
  } else {
    // A denormal has the exponent of the smallest normal, 1 - bias.
    const int exponent = (biased == 0 ? 1 : biased) - kBias - 63;
    // The significand counts as a whole number, hence the extra -63 in the exponent: 1.0 is 2^63
    // times 2^-63.
    magnitude = std::ldexp(static_cast<long double>(significand), exponent);
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace Treecoll::detail
