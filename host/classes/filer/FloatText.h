//===- host/classes/filer/FloatText.h - Floats in the text form -*- C++ -*-===//
//
// Internal to the component streaming sources; not installed. A float of the text form is a
// decimal number (denormals of every width included), or one of the words the host writes for
// the values no number shows: INF, -INF (also +INF), NAN and -NAN. The words are upper case as
// written; signed words are taken in any letter case, since no identifier starts with a sign.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::filer {

/// The value of a decimal number or special word, or nothing when `Text` is neither or the
/// number lies beyond the extended range.
std::optional<long double> ParseFloat(std::string_view Text);

/// True for the special words that stand alone as symbols: "INF" and "NAN".
bool IsFloatWord(std::string_view Symbol) noexcept;

/// The fewest digits, from the host's 15 on, that read back as the same `F`; the special
/// words for infinities and NaNs.
template <class F>
std::string FloatText(F Value);

extern template std::string FloatText<float>(float);
extern template std::string FloatText<double>(double);
extern template std::string FloatText<long double>(long double);

}  // namespace host::filer
