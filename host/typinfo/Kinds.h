//===- host/typinfo/Kinds.h - Type kinds, enumeration names and sets -*- C++ -*-===//
//
// Part of the type information unit; include host/TypInfo.h. The numbering of the kinds,
// ordinal types and float types is the host's, since the tree stream and messages use it.
//
// An enumeration that a published property uses declares its names once, at namespace scope,
// after the enumeration:
//
//   enum class TColorKind : uint8_t { ckRed, ckGreen, ckBlue };
//   QUORVEL_ENUM(TColorKind, ckRed, ckGreen, ckBlue)
//
// The names must list every enumerator once, in order of value, starting at 0 (a compile error
// says so otherwise). A set over such an enumeration is `host::TSet<TColorKind>`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace host {

/// What an enumeration declares with QUORVEL_ENUM: its name and its enumerator names.
struct TEnumDecl {
  std::string_view TypeName;  ///< e.g. "TColorKind"
  std::string_view NameList;  ///< the enumerator names as written, separated by commas
  int32_t Count;              ///< number of enumerators
};

namespace detail {

template <class E, std::size_t N>
constexpr bool IsConsecutiveFromZero(const std::array<E, N>& Values) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<long long>(Values[i]) != static_cast<long long>(i)) return false;
  }
  return true;
}

}  // namespace detail

/// Declares the names of enumeration `Enum` for the type information unit. Use it once, at
/// namespace scope (the namespace of `Enum` or an enclosing one reached by argument lookup).
#define QUORVEL_ENUM(Enum, ...)                                                                  \
  [[maybe_unused]] constexpr ::host::TEnumDecl QuorvelEnumDecl(Enum*) noexcept {                 \
    constexpr auto quorvel_values_ = [] {                                                        \
      using enum Enum;                                                                           \
      return std::array{__VA_ARGS__};                                                            \
    }();                                                                                         \
    static_assert(::host::detail::IsConsecutiveFromZero(quorvel_values_),                        \
                  "QUORVEL_ENUM must list every enumerator of " #Enum                            \
                  " once, in order of value, starting at 0");                                    \
    return ::host::TEnumDecl{#Enum, #__VA_ARGS__, static_cast<int32_t>(quorvel_values_.size())}; \
  }

/// True for an enumeration declared with QUORVEL_ENUM.
template <class E>
concept PublishedEnum = std::is_enum_v<E> && requires {
  QuorvelEnumDecl(static_cast<E*>(nullptr));
};

/// The kinds of types, numbered as the host numbers them.
enum TTypeKind : uint8_t {
  tkUnknown = 0,
  tkInteger = 1,
  tkChar = 2,
  tkEnumeration = 3,
  tkFloat = 4,
  tkString = 5,  ///< short string (`host::ShortString`)
  tkSet = 6,
  tkClass = 7,
  tkMethod = 8,
  tkWChar = 9,
  tkLString = 10,  ///< long string (`std::string`)
  tkWString = 11,  ///< wide string (`std::u16string`)
  tkVariant = 12,
  tkArray = 13,
  tkRecord = 14,
  tkInterface = 15,
  tkInt64 = 16,
  tkDynArray = 17,
};
QUORVEL_ENUM(TTypeKind, tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet,
             tkClass, tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord,
             tkInterface, tkInt64, tkDynArray)

/// The storage of an ordinal type, numbered as the host numbers them.
enum TOrdType : uint8_t {
  otSByte = 0,
  otUByte = 1,
  otSWord = 2,
  otUWord = 3,
  otSLong = 4,
  otULong = 5
};

/// The precision of a floating-point type, numbered as the host numbers them.
enum TFloatType : uint8_t { ftSingle = 0, ftDouble = 1, ftExtended = 2, ftComp = 3, ftCurr = 4 };

/// True for the kinds whose values read and write as a 32-bit ordinal.
constexpr bool IsOrdinalKind(TTypeKind Kind) noexcept {
  return Kind == tkInteger || Kind == tkChar || Kind == tkEnumeration || Kind == tkSet ||
         Kind == tkWChar;
}

/// A set over enumeration `E`, member k being bit k of a 32-bit word. Members with an ordinal
/// of 32 or more cannot be held: including them does nothing (a set published as a property
/// is limited to 32 members at compile time).
template <class E>
class TSet {
  static_assert(std::is_enum_v<E>, "host::TSet is a set over an enumeration");

 public:
  using Element = E;

  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> Members) noexcept {
    for (E m : Members) Include(m);
  }
  static constexpr TSet FromBits(uint32_t Bits) noexcept {
    TSet s;
    s.FBits = Bits;
    return s;
  }

  constexpr uint32_t Bits() const noexcept { return FBits; }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr bool Contains(E Member) const noexcept { return (FBits & Bit(Member)) != 0; }
  constexpr TSet& Include(E Member) noexcept {
    FBits |= Bit(Member);
    return *this;
  }
  constexpr TSet& Exclude(E Member) noexcept {
    FBits &= ~Bit(Member);
    return *this;
  }

  friend constexpr TSet operator+(TSet A, TSet B) noexcept { return FromBits(A.FBits | B.FBits); }
  friend constexpr TSet operator*(TSet A, TSet B) noexcept { return FromBits(A.FBits & B.FBits); }
  friend constexpr TSet operator-(TSet A, TSet B) noexcept { return FromBits(A.FBits & ~B.FBits); }
  friend constexpr bool operator==(TSet, TSet) noexcept = default;

 private:
  static constexpr uint32_t Bit(E Member) noexcept {
    const auto ordinal = static_cast<unsigned long long>(Member);
    return ordinal < 32 ? uint32_t{1} << ordinal : 0;
  }
  uint32_t FBits = 0;
};

/// A set of type kinds, as `GetPropList` filters by.
using TTypeKinds = TSet<TTypeKind>;
/// Every type kind.
inline constexpr TTypeKinds tkAny = TTypeKinds::FromBits((uint32_t{1} << (tkDynArray + 1)) - 1);

}  // namespace host
