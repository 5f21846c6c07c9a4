//===- host/typinfo/Traits.h - The type kind of each C++ type -*- C++ -*-===//
//
// Part of the type information unit; include host/TypInfo.h. `TTypeTraits<V>` gives the type
// record of a C++ type that a published property may have, and converts its values to and
// from the forms the `Get...Prop` functions use. The mapping:
//
//   int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t   integer (otSByte ... otULong)
//   char / char16_t                                          char / wide char
//   bool                                                     the enumeration Boolean (False, True)
//   enumerations declared with QUORVEL_ENUM                  enumeration
//   host::TSet<E> over such an enumeration (<= 32 members)   set
//   float, double, long double                               float (single, double, extended)
//   host::ShortString, std::string, std::u16string           short, long and wide string
//   pointers to classes derived from host::TObject           class
//   host::TMethod<...>                                       method
//   host::TVariant                                           variant
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "host/typinfo/Records.h"

namespace host {

/// The type record and value conversions of a C++ type; undefined for types without a kind.
template <class V>
struct TTypeTraits;

/// True for a C++ type that a published property may have.
template <class V>
concept Publishable = requires {
  TTypeTraits<V>::Kind;
};

namespace detail {

std::vector<std::string> SplitEnumNames(std::string_view NameList);

constexpr TOrdType EnumOrdType(int32_t Count) noexcept {
  return Count <= 256 ? otUByte : Count <= 65536 ? otUWord : otULong;
}

template <class I>
struct TIntegerTraits {
  static constexpr TTypeKind Kind = tkInteger;
  static int32_t ToOrd(I Value) noexcept { return static_cast<int32_t>(Value); }
  /// Keeps the low bytes, as storing into a narrower ordinal does.
  static I FromOrd(int32_t Value) noexcept { return static_cast<I>(Value); }
};

template <class F>
struct TFloatTraits {
  static constexpr TTypeKind Kind = tkFloat;
  static long double ToFloat(F Value) noexcept { return Value; }
  /// Values beyond the range of `F` become infinities of their sign, as the FPU makes them.
  static F FromFloat(long double Value) noexcept {
    if constexpr (!std::is_same_v<F, long double>) {
      if (std::isfinite(Value) && std::fabs(Value) > std::numeric_limits<F>::max()) {
        return Value < 0 ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
      }
    }
    return static_cast<F>(Value);
  }
};

}  // namespace detail

// clang-format off
template <> struct TTypeTraits<int8_t> : detail::TIntegerTraits<int8_t> { static PTypeInfo Info(); };
template <> struct TTypeTraits<uint8_t> : detail::TIntegerTraits<uint8_t> { static PTypeInfo Info(); };
template <> struct TTypeTraits<int16_t> : detail::TIntegerTraits<int16_t> { static PTypeInfo Info(); };
template <> struct TTypeTraits<uint16_t> : detail::TIntegerTraits<uint16_t> { static PTypeInfo Info(); };
template <> struct TTypeTraits<int32_t> : detail::TIntegerTraits<int32_t> { static PTypeInfo Info(); };
template <> struct TTypeTraits<uint32_t> : detail::TIntegerTraits<uint32_t> { static PTypeInfo Info(); };
template <> struct TTypeTraits<float> : detail::TFloatTraits<float> { static PTypeInfo Info(); };
template <> struct TTypeTraits<double> : detail::TFloatTraits<double> { static PTypeInfo Info(); };
template <> struct TTypeTraits<long double> : detail::TFloatTraits<long double> { static PTypeInfo Info(); };
// clang-format on

template <>
struct TTypeTraits<char> {
  static constexpr TTypeKind Kind = tkChar;
  static PTypeInfo Info();
  static int32_t ToOrd(char Value) noexcept { return static_cast<uint8_t>(Value); }
  static char FromOrd(int32_t Value) noexcept { return static_cast<char>(Value); }
};

template <>
struct TTypeTraits<char16_t> {
  static constexpr TTypeKind Kind = tkWChar;
  static PTypeInfo Info();
  static int32_t ToOrd(char16_t Value) noexcept { return Value; }
  static char16_t FromOrd(int32_t Value) noexcept { return static_cast<char16_t>(Value); }
};

/// Boolean is the enumeration (False, True); other ordinals are refused.
template <>
struct TTypeTraits<bool> {
  static constexpr TTypeKind Kind = tkEnumeration;
  static PTypeInfo Info();
  static int32_t ToOrd(bool Value) noexcept { return Value ? 1 : 0; }
  static bool FromOrd(int32_t Value) {
    if (Value != 0 && Value != 1) detail::RaiseOrdinalRange(Value);
    return Value == 1;
  }
};

/// An enumeration holds only its declared values: other ordinals are refused with
/// `EPropertyConvertError`, since a C++ enumeration cannot be given them safely.
template <PublishedEnum E>
struct TTypeTraits<E> {
  static constexpr TTypeKind Kind = tkEnumeration;
  static constexpr TEnumDecl Decl = QuorvelEnumDecl(static_cast<E*>(nullptr));
  static PTypeInfo Info() {
    static const std::vector<std::string> names = detail::SplitEnumNames(Decl.NameList);
    static const TTypeData data = [] {
      TTypeData d;
      d.OrdType = detail::EnumOrdType(Decl.Count);
      d.MaxValue = Decl.Count - 1;
      d.NameList = names;
      return d;
    }();
    static const TTypeInfo info{tkEnumeration, Decl.TypeName, &data};
    return &info;
  }
  static int32_t ToOrd(E Value) noexcept { return static_cast<int32_t>(Value); }
  static E FromOrd(int32_t Value) {
    if (Value < 0 || Value >= Decl.Count) detail::RaiseOrdinalRange(Value);
    return static_cast<E>(Value);
  }
};

template <PublishedEnum E>
struct TTypeTraits<TSet<E>> {
  static_assert(TTypeTraits<E>::Decl.Count <= 32,
                "the element type of a published set has at most 32 members");
  static constexpr TTypeKind Kind = tkSet;
  static PTypeInfo Info() {
    static const std::string name = "set of " + std::string(TTypeTraits<E>::Decl.TypeName);
    static const TTypeData data = [] {
      TTypeData d;
      constexpr int32_t kCount = TTypeTraits<E>::Decl.Count;
      d.OrdType = kCount <= 8 ? otUByte : kCount <= 16 ? otUWord : otULong;
      d.CompType = TTypeTraits<E>::Info();
      return d;
    }();
    static const TTypeInfo info{tkSet, name, &data};
    return &info;
  }
  static int32_t ToOrd(TSet<E> Value) noexcept { return static_cast<int32_t>(Value.Bits()); }
  static TSet<E> FromOrd(int32_t Value) noexcept {
    return TSet<E>::FromBits(static_cast<uint32_t>(Value));
  }
};

template <>
struct TTypeTraits<TShortString> {
  static constexpr TTypeKind Kind = tkString;
  static PTypeInfo Info();
};
template <>
struct TTypeTraits<std::string> {
  static constexpr TTypeKind Kind = tkLString;
  static PTypeInfo Info();
};
template <>
struct TTypeTraits<std::u16string> {
  static constexpr TTypeKind Kind = tkWString;
  static PTypeInfo Info();
};
template <>
struct TTypeTraits<TVariant> {
  static constexpr TTypeKind Kind = tkVariant;
  static PTypeInfo Info();
};

template <class Signature>
struct TTypeTraits<TMethod<Signature>> {
  static constexpr TTypeKind Kind = tkMethod;
  static PTypeInfo Info() {
    static const TTypeData data{};
    static const TTypeInfo info{tkMethod, "TMethod", &data};
    return &info;
  }
};

template <class T>
requires std::is_base_of_v<TObject, T>
struct TTypeTraits<T*> {
  static constexpr TTypeKind Kind = tkClass;
  static PTypeInfo Info() { return ClassInfo(T::StaticClass()); }
};

/// The type record of C++ type `V`.
template <Publishable V>
PTypeInfo TypeInfoOf() {
  return TTypeTraits<V>::Info();
}

}  // namespace host
