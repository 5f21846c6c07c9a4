//===- host/SysUtils.h - Formatting and string helpers of the host -*- C++ -*-===//
//
// `Format` understands the directives the library's messages use: %s (also %S), %d (also %D),
// %u, %x and %X, with an optional '-' flag, width and precision, and %% for a percent sign.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace host {

/// One argument of `Format`: an integer or a string.
class TVarRec {
 public:
  template <class I>
  requires std::is_integral_v<I> TVarRec(I Value)
      : FValue(static_cast<int64_t>(Value)) {}        // NOLINT: implicit on purpose
  TVarRec(std::string_view Value) : FValue(Value) {}  // NOLINT
  TVarRec(const char* Value) : FValue(std::string_view(Value)) {}
  TVarRec(const std::string& Value) : FValue(std::string_view(Value)) {}

  bool IsInteger() const noexcept { return FValue.index() == 0; }
  int64_t Integer() const noexcept { return std::get<0>(FValue); }
  std::string_view String() const noexcept { return std::get<1>(FValue); }

 private:
  std::variant<int64_t, std::string_view> FValue;
};

/// Fills the directives of `Fmt` with `Args` in order. A directive without an argument, an
/// argument of the wrong kind or an unknown directive raises `EConvertError`.
std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args);

/// The decimal form of `Value`, with a minus sign only when negative.
std::string IntToStr(int64_t Value);

/// Byte-wise comparison of two strings as unsigned 8-bit values, case-sensitive, without
/// locale; a shorter prefix sorts first. Negative, zero or positive like `memcmp`.
int CompareStr(std::string_view S1, std::string_view S2) noexcept;

/// True when the strings are equal but for the letter case of A to Z (no locale).
bool SameText(std::string_view S1, std::string_view S2) noexcept;

}  // namespace host
