//===- host/typinfo/Values.h - Short strings and variants -*- C++ -*-===//
//
// Part of the type information unit; include host/TypInfo.h. Two value types of the host that
// C++ lacks: the counted short string of at most 255 bytes, and a small variant.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

namespace host {

/// The host's short string: at most 255 bytes, stored in place. Longer input is cut to its
/// first 255 bytes.
class ShortString {
 public:
  static constexpr std::size_t MaxLength = 255;

  ShortString() noexcept = default;
  ShortString(std::string_view Value) noexcept  // NOLINT: implicit like the host's
      : FLength(static_cast<uint8_t>(Value.size() < MaxLength ? Value.size() : MaxLength)) {
    if (FLength != 0) std::memcpy(FData, Value.data(), FLength);  // an empty view may be nil
  }
  ShortString(const char* Value) noexcept : ShortString(std::string_view(Value)) {}  // NOLINT
  ShortString(const std::string& Value) noexcept
      : ShortString(std::string_view(Value)) {}  // NOLINT

  std::string_view View() const noexcept { return {FData, FLength}; }
  std::string Str() const { return std::string(View()); }
  std::size_t Length() const noexcept { return FLength; }

  friend bool operator==(const ShortString& A, const ShortString& B) noexcept {
    return A.View() == B.View();
  }

 private:
  uint8_t FLength = 0;
  char FData[MaxLength] = {};
};

/// The host's variant, reduced to what a published property needs: unassigned, a Boolean, an
/// integer, a float or a string.
class TVariant {
 public:
  using TValue = std::variant<std::monostate, bool, int64_t, long double, std::string>;

  TVariant() = default;
  TVariant(bool Value) : FValue(Value) {}              // NOLINT: implicit like the host's
  TVariant(int64_t Value) : FValue(Value) {}           // NOLINT
  TVariant(int32_t Value) : FValue(int64_t{Value}) {}  // NOLINT
  TVariant(long double Value) : FValue(Value) {}       // NOLINT
  TVariant(double Value) : FValue(static_cast<long double>(Value)) {}  // NOLINT
  TVariant(std::string Value) : FValue(std::move(Value)) {}            // NOLINT
  TVariant(const char* Value) : FValue(std::string(Value)) {}          // NOLINT

  bool IsEmpty() const noexcept { return FValue.index() == 0; }
  const TValue& Value() const noexcept { return FValue; }
  friend bool operator==(const TVariant&, const TVariant&) = default;

 private:
  TValue FValue;
};

}  // namespace host
