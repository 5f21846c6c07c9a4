//===- host/TypInfo.h - Run-time type information of the host -*- C++ -*-===//
//
// The host's TypInfo unit: type kinds, type records, published property descriptors and the
// functions that read and write published properties by descriptor.
//
// A class publishes properties by declaring `static void Published(host::TPublisher<Self>& p)`
// (host/typinfo/Publisher.h shows the declaration). Its property list holds the inherited
// published properties first, in their order, then its own; a name declared again replaces the
// inherited property in place, so each name appears once with the most derived declaration.
// The lists of a class are made once, on first use, and kept for the life of the program; it is
// safe to ask for them from several threads.
//
// The `Get...Prop`/`Set...Prop` functions check their arguments: a nil instance or descriptor,
// or an instance that is not of the class declaring the property, raises `EPropertyError`
// (SInvalidPropertyValue); a property of another kind raises `EPropertyConvertError`
// (SInvalidPropertyType with the type's name); writing a property without writer raises
// `EPropertyError` (SReadOnlyProperty).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/System.h"
#include "host/typinfo/Kinds.h"
#include "host/typinfo/Publisher.h"
#include "host/typinfo/Records.h"
#include "host/typinfo/Traits.h"
#include "host/typinfo/Values.h"

namespace host {

/// The data of a type; for a class, its property count is complete. Nil for nil.
const TTypeData* GetTypeData(PTypeInfo TypeInfo);

/// The published properties of a class type sorted by name, byte-wise (a prefix first). Empty
/// for nil and for types that are not classes. The list is cached; do not free it.
std::span<const PPropInfo> GetPropList(PTypeInfo TypeInfo);
/// The host's form: copies the sorted properties whose kind is in `TypeKinds` into `PropList`
/// (room for `GetTypeData(TypeInfo)->PropCount` entries; nil to count only) and returns their
/// number.
int32_t GetPropList(PTypeInfo TypeInfo, TTypeKinds TypeKinds, PPropInfo* PropList);

/// The published properties of a class type in declaration order (inherited ones first).
std::span<const PPropInfo> GetPropInfos(PTypeInfo TypeInfo);
/// The host's form: copies them into `PropList`, which has room for the property count.
void GetPropInfos(PTypeInfo TypeInfo, PPropInfo* PropList);

/// The published property named `PropName` (byte-wise), or nil.
PPropInfo GetPropInfo(PTypeInfo TypeInfo, std::string_view PropName);
/// The published property named `PropName` of the instance's class, or nil (also for nil).
PPropInfo GetPropInfo(TObject* Instance, std::string_view PropName);

/// The property's stored test on `Instance`: always, never, or the class's own test.
bool IsStoredProp(TObject* Instance, PPropInfo PropInfo);

/// The value of an integer, char, enumeration, set or wide char property as a 32-bit ordinal
/// (a set as its bits; an unsigned 32-bit value by its bit pattern).
int32_t GetOrdProp(TObject* Instance, PPropInfo PropInfo);
/// Stores an ordinal; narrower integers keep the low bytes, an enumeration (Boolean included)
/// refuses a value outside its range with `EPropertyConvertError` (SInvalidPropertyValue).
void SetOrdProp(TObject* Instance, PPropInfo PropInfo, int32_t Value);

long double GetFloatProp(TObject* Instance, PPropInfo PropInfo);
/// Stores a float, converted to the property's precision (beyond its range: an infinity).
void SetFloatProp(TObject* Instance, PPropInfo PropInfo, long double Value);

/// The value of a short, long or wide string property (a wide string narrowed byte-wise, a
/// character above 255 becoming '?').
std::string GetStrProp(TObject* Instance, PPropInfo PropInfo);
/// Stores a string; a short string keeps the first 255 bytes, a wide string widens each byte.
void SetStrProp(TObject* Instance, PPropInfo PropInfo, std::string_view Value);

std::u16string GetWideStrProp(TObject* Instance, PPropInfo PropInfo);
void SetWideStrProp(TObject* Instance, PPropInfo PropInfo, std::u16string_view Value);

/// The object held by a class-typed property; nil when it holds none or, with `MinClass`
/// given, when the object is not of that class.
TObject* GetObjectProp(TObject* Instance, PPropInfo PropInfo, TClass MinClass = nullptr);
/// Stores an object reference; an object that is not of the property's class raises
/// `EPropertyConvertError` (SInvalidPropertyValue).
void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value);

TVariant GetVariantProp(TObject* Instance, PPropInfo PropInfo);
void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const TVariant& Value);

namespace detail {
void CheckMethodProp(TObject* Instance, PPropInfo PropInfo, PTypeInfo MethodType, bool Writing);
}  // namespace detail

/// The method held by a method-typed (event) property whose type is `TMethod<Signature>`;
/// another signature raises `EPropertyConvertError`.
template <class Signature>
TMethod<Signature> GetMethodProp(TObject* Instance, PPropInfo PropInfo) {
  detail::CheckMethodProp(Instance, PropInfo, TypeInfoOf<TMethod<Signature>>(), false);
  TMethod<Signature> method;
  PropInfo->Access->GetMethod(Instance, &method);
  return method;
}
template <class Signature>
void SetMethodProp(TObject* Instance, PPropInfo PropInfo, TMethod<Signature> Value) {
  detail::CheckMethodProp(Instance, PropInfo, TypeInfoOf<TMethod<Signature>>(), true);
  PropInfo->Access->SetMethod(Instance, &Value);
}

/// The event held by a method property, whatever its signature (`Type` is the property's).
TMethodRef GetMethodProp(TObject* Instance, PPropInfo PropInfo);
/// Stores an event given whatever its signature; unassigned when `Value` has no code. A method
/// of another type than the property's raises `EPropertyConvertError`.
void SetMethodProp(TObject* Instance, PPropInfo PropInfo, const TMethodRef& Value);

// Published methods (declared with `TPublisher::Method`, inherited ones included). Names are
// found without regard to ASCII letter case, the exact spelling first.

/// The published method named `Name` of class `AClass` or a base, or nil.
PMethodInfo GetMethodInfo(TClass AClass, std::string_view Name);
/// The host's `MethodAddress`: the code of that method, or nil.
TMethodCode MethodAddress(TClass AClass, std::string_view Name);
/// The host's `MethodName`: the name of the published method of `AClass` or a base whose code
/// is `Code`, or "" (also for nil).
std::string MethodName(TClass AClass, TMethodCode Code);
/// The published method `Name` of `Root`'s class bound to `Root`, as the form reader binds an
/// event; unassigned when there is none.
TMethodRef FindMethod(TObject* Root, std::string_view Name);
/// Binds event property `PropInfo` of `Instance` to the published method `MethodName` of
/// `Root`. A name that `Root` does not publish raises `EPropertyError` (SMethodNotFound, naming
/// the method); a method of another signature `EPropertyConvertError`.
void SetMethodPropByName(TObject* Instance, PPropInfo PropInfo, TObject* Root,
                         std::string_view MethodName);

/// The name of value `Value` of an enumeration type; empty outside its range or for a type
/// that is not an enumeration.
std::string GetEnumName(PTypeInfo TypeInfo, int32_t Value);
/// The value named `Name` (byte-wise, case-sensitive) of an enumeration type, or -1.
int32_t GetEnumValue(PTypeInfo TypeInfo, std::string_view Name);

}  // namespace host
