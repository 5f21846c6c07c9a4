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
class TShortString {
 public:
  static constexpr std::size_t MaxLength = 255;

  TShortString() noexcept = default;
  TShortString(std::string_view Value) noexcept  // NOLINT: implicit like the host's
      : FLength(static_cast<uint8_t>(Value.size() < MaxLength ? Value.size() : MaxLength)) {
    if (FLength != 0) std::memcpy(FData, Value.data(), FLength);  // an empty view may be nil
  }
  TShortString(const char* Value) noexcept : TShortString(std::string_view(Value)) {}  // NOLINT
  TShortString(const std::string& Value) noexcept
      : TShortString(std::string_view(Value)) {}  // NOLINT

  std::string_view View() const noexcept { return {FData, FLength}; }
  std::string Str() const { return std::string(View()); }
  std::size_t Length() const noexcept { return FLength; }

  friend bool operator==(const TShortString& A, const TShortString& B) noexcept {
    return A.View() == B.View();
  }

 private:
  uint8_t FLength = 0;
  char FData[MaxLength] = {};
};

/// The host's variant, reduced to what a published property stores: unassigned, Null, a
/// Boolean, an integer, a float of each width (extended, double, single), a currency (in
/// ten-thousandths), a date (days since 30 December 1899), an 8-bit or a wide string. Each
/// keeps the value form it was given, so that a stored variant comes back with its own tag.
class TVariant {
 public:
  struct TNull {
    friend bool operator==(TNull, TNull) noexcept = default;
  };
  struct TCurrency {
    int64_t TenThousandths;
    friend bool operator==(TCurrency, TCurrency) noexcept = default;
  };
  struct TDate {
    double Days;
    friend bool operator==(TDate, TDate) noexcept = default;
  };
  using TValue = std::variant<std::monostate, bool, int64_t, long double, std::string, TNull, float,
                              double, TCurrency, TDate, std::u16string>;

  TVariant() = default;
  TVariant(bool Value) : FValue(Value) {}              // NOLINT: implicit like the host's
  TVariant(int64_t Value) : FValue(Value) {}           // NOLINT
  TVariant(int32_t Value) : FValue(int64_t{Value}) {}  // NOLINT
  TVariant(long double Value) : FValue(Value) {}       // NOLINT
  /// An extended holding the double's value; `Double` keeps the double form.
  TVariant(double Value) : FValue(static_cast<long double>(Value)) {}  // NOLINT
  TVariant(std::string Value) : FValue(std::move(Value)) {}            // NOLINT
  TVariant(const char* Value) : FValue(std::string(Value)) {}          // NOLINT
  TVariant(std::u16string Value) : FValue(std::move(Value)) {}         // NOLINT

  static TVariant Null() { return TVariant(TValue(TNull{})); }
  static TVariant Single(float Value) { return TVariant(TValue(Value)); }
  static TVariant Double(double Value) { return TVariant(TValue(Value)); }
  static TVariant Currency(int64_t TenThousandths) {
    return TVariant(TValue(TCurrency{TenThousandths}));
  }
  static TVariant Date(double Days) { return TVariant(TValue(TDate{Days})); }

  /// Unassigned (the host's varEmpty): nothing is stored.
  bool IsEmpty() const noexcept { return FValue.index() == 0; }
  bool IsNull() const noexcept { return std::holds_alternative<TNull>(FValue); }
  const TValue& Value() const noexcept { return FValue; }
  friend bool operator==(const TVariant&, const TVariant&) = default;

 private:
  explicit TVariant(TValue Value) : FValue(std::move(Value)) {}

  TValue FValue;
};

}  // namespace host
