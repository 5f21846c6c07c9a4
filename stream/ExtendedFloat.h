//===- stream/ExtendedFloat.h - The 10-byte float form of the tree stream -*- C++ -*-===//
//
// Internal to the library; not installed. Converts between `long double` and the x87
// double-extended form of the tree stream's floats, whose 10 bytes include/treecoll/Filer.h
// describes. The conversion is arithmetic, so it does not depend on how the compiler lays out
// `long double`; where that type is the x87 one (x86 and x86-64) every finite value, both
// infinities and both zeros convert exactly, and a NaN stays a NaN of the same sign. Elsewhere
// values beyond the range of `long double` become infinities or zeros.
#pragma once

#include <cstdint>

namespace Treecoll::detail {

inline constexpr int kExtendedSize = 10;

void EncodeExtended(long double Value, uint8_t* Out);
long double DecodeExtended(const uint8_t* In);

}  // namespace Treecoll::detail
