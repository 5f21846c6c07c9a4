//===- host/classes/filer/FloatText.cpp - Floats in the text form --------===//
#include "FloatText.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Utf.h"

namespace host::filer {

namespace {

// `std::from_chars` refuses an extended denormal as out of range; the C library reads it, in a
// locale of its own so that the application's decimal separator does not matter.
std::optional<long double> ParseDenormal(const std::string& Text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  if (cLocale == locale_t{}) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long double value = strtold_l(Text.c_str(), &end, cLocale);
  if (end != Text.c_str() + Text.size() || !std::isfinite(value)) return std::nullopt;
  // Underflow to a denormal is a value; underflow to zero of a non-zero literal is not.
  if (errno == ERANGE && value == 0) return std::nullopt;
  return value;
}

/// `Value` in the host's general float format with `Digits` significant digits: fixed
/// point for 1E-5 up to 10^Digits, else d.dddE[-]x; trailing zeros dropped.
std::string GeneralFormat(long double Value, int Digits) {
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, Digits - 1);
  const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  const bool negative = sci.front() == '-';
  const size_t eAt = sci.find('e');
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, eAt - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::from_chars(sci.data() + eAt + (sci[eAt + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                  exponent);
  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent < Digits) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const auto whole = static_cast<size_t>(exponent) + 1;
      if (digits.size() < whole) digits.append(whole - digits.size(), '0');
      out.append(digits, 0, whole);
      // A whole value keeps a fraction: without one the text would read back as an integer.
      out += "." + (digits.size() > whole ? digits.substr(whole) : "0");
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) out += "." + digits.substr(1);
  return out + "E" + std::to_string(exponent);
}

}  // namespace

bool IsFloatWord(std::string_view Symbol) noexcept {
  return Symbol == "INF" || Symbol == "NAN";
}

std::optional<long double> ParseFloat(std::string_view Text) {
  std::string_view word = Text;
  const bool signedWord = !word.empty() && (word[0] == '-' || word[0] == '+');
  if (signedWord) word.remove_prefix(1);
  const bool negative = signedWord && Text[0] == '-';
  if (SameName(word, "INF") && (signedWord || IsFloatWord(word))) {
    return negative ? -std::numeric_limits<long double>::infinity()
                    : std::numeric_limits<long double>::infinity();
  }
  if (SameName(word, "NAN") && (signedWord || IsFloatWord(word))) {
    return std::copysign(std::numeric_limits<long double>::quiet_NaN(), negative ? -1.0L : 1.0L);
  }
  // from_chars takes no plus sign; the number itself starts with a digit.
  const std::string_view number = Text.starts_with('+') ? Text.substr(1) : Text;
  if (number.empty() || number[0] == '+') return std::nullopt;
  long double value = 0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  if (r.ec == std::errc() && r.ptr == number.data() + number.size()) return value;
  if (r.ec == std::errc::result_out_of_range) return ParseDenormal(std::string(number));
  return std::nullopt;
}

template <class F>
std::string FloatText(F Value) {
  if (std::isnan(Value)) return std::signbit(Value) ? "-NAN" : "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  if (Value == 0) return std::signbit(Value) ? "-0.0" : "0.0";
  std::string text;
  for (int digits = 15; digits <= 21; ++digits) {
    text = GeneralFormat(Value, digits);
    const std::optional<long double> back = ParseFloat(text);
    if (back && static_cast<F>(*back) == Value) break;
  }
  return text;
}

template std::string FloatText<float>(float);
template std::string FloatText<double>(double);
template std::string FloatText<long double>(long double);

}  // namespace host::filer
