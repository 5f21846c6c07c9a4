//===- host/typinfo/PropAccess.cpp - Reading and writing properties by descriptor -===//
#include "host/TypInfo.h"

#include "host/Consts.h"
#include "host/SysUtils.h"

namespace host {

namespace {

// Reads and writes the published properties of an object through their descriptors. Each accessor
// function first checks the instance, then the property's kind and, for writes, that a writer
// exists; only then does it call the virtual operation on `PropInfo->Access`. The `TPropAccessor`
// bodies are the fallbacks for operations that a property does not support. Method references
// travel as `TMethodRef`, and `FindMethod` builds one from a published name so that an event can
// be set by name. The enumeration helpers at the end convert between ordinals and names.
[[noreturn]] void RaiseInvalidPropertyValue() {
  throw EPropertyError(SInvalidPropertyValue);
}

[[noreturn]] void RaiseWrongKind(PPropInfo PropInfo) {
  throw EPropertyConvertError(Format(SInvalidPropertyType, {PropInfo->PropType->Name}));
}

// The accessors cast the instance to the declaring class with an unchecked `static_cast`, so the
// `InheritsFrom` test here is what makes that cast valid. It must run before anything else reads
// the descriptor.
void CheckInstance(TObject* Instance, PPropInfo PropInfo) {
  if (Instance == nullptr || PropInfo == nullptr || !Instance->InheritsFrom(PropInfo->Owner)) {
    RaiseInvalidPropertyValue();
  }
}

// `KindMatches` is computed before this call, so callers guard it with `PropInfo &&`. A null
// descriptor therefore arrives as false and is reported by `CheckInstance`, before
// `RaiseWrongKind` could dereference it.
void CheckRead(TObject* Instance, PPropInfo PropInfo, bool KindMatches) {
  CheckInstance(Instance, PropInfo);
  if (!KindMatches) RaiseWrongKind(PropInfo);
}

// The kind is tested before the writer: a read-only property accessed as the wrong kind raises
// `EPropertyConvertError`, not the read-only error.
void CheckWrite(TObject* Instance, PPropInfo PropInfo, bool KindMatches) {
  CheckRead(Instance, PropInfo, KindMatches);
  if (!PropInfo->HasWriter()) throw EPropertyError(SReadOnlyProperty);
}

bool IsStringKind(TTypeKind Kind) {
  return Kind == tkString || Kind == tkLString || Kind == tkWString;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Accessor defaults: only reached when a property is asked for a kind it is not.

const void* TPropAccessor::HeldWriter(const void*) const noexcept {
  // Null makes `WritesThrough` answer false, so the caller has to go through the ordinary setter.
  return nullptr;
}
int32_t TPropAccessor::GetOrd(TObject*) const {
  RaiseInvalidPropertyValue();
}
// `TPropAccessorOf` falls back to the base setters for a property without a writer as well as for
// a wrong kind, so calling an accessor directly still raises.
void TPropAccessor::SetOrd(TObject*, int32_t) const {
  RaiseInvalidPropertyValue();
}
long double TPropAccessor::GetFloat(TObject*) const {
  RaiseInvalidPropertyValue();
}
void TPropAccessor::SetFloat(TObject*, long double) const {
  RaiseInvalidPropertyValue();
}
std::string TPropAccessor::GetStr(TObject*) const {
  RaiseInvalidPropertyValue();
}
// Null is an answer here, not a failure: no reference is available and the caller has to use
// `GetStr`, which returns a copy.
const std::string* TPropAccessor::PeekStr(TObject*) const {
  return nullptr;
}
const void* TPropAccessor::FieldAddress(TObject*) const {
  return nullptr;
}
void TPropAccessor::SetStr(TObject*, std::string_view) const {
  RaiseInvalidPropertyValue();
}
std::u16string TPropAccessor::GetWideStr(TObject*) const {
  RaiseInvalidPropertyValue();
}
void TPropAccessor::SetWideStr(TObject*, std::u16string_view) const {
  RaiseInvalidPropertyValue();
}
TObject* TPropAccessor::GetObject(TObject*) const {
  RaiseInvalidPropertyValue();
}
void TPropAccessor::SetObject(TObject*, TObject*) const {
  RaiseInvalidPropertyValue();
}
TVariant TPropAccessor::GetVariant(TObject*) const {
  RaiseInvalidPropertyValue();
}
void TPropAccessor::SetVariant(TObject*, const TVariant&) const {
  RaiseInvalidPropertyValue();
}
void TPropAccessor::GetMethod(TObject*, void*) const {
  RaiseInvalidPropertyValue();
}
void TPropAccessor::SetMethod(TObject*, const void*) const {
  RaiseInvalidPropertyValue();
}
TMethodRef TPropAccessor::GetMethodRef(TObject*) const {
  RaiseInvalidPropertyValue();
}
void TPropAccessor::SetMethodRef(TObject*, const TMethodRef&) const {
  RaiseInvalidPropertyValue();
}

// ---------------------------------------------------------------------------------------------
// By descriptor

bool IsStoredProp(TObject* Instance, PPropInfo PropInfo) {
  CheckInstance(Instance, PropInfo);
  switch (PropInfo->Stored) {
    case TStoredSpec::Always:
      return true;
    case TStoredSpec::Never:
      return false;
    case TStoredSpec::Test:
      // `StoredTest` must be set whenever `Stored` is `Test`, since calling an empty
      // `std::function` throws. `TPropertyDecl::Stored` assigns the two together.
      return PropInfo->StoredTest(Instance);
  }
  return true;
}

int32_t GetOrdProp(TObject* Instance, PPropInfo PropInfo) {
  CheckRead(Instance, PropInfo, PropInfo && IsOrdinalKind(PropInfo->PropType->Kind));
  return PropInfo->Access->GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, PPropInfo PropInfo, int32_t Value) {
  CheckWrite(Instance, PropInfo, PropInfo && IsOrdinalKind(PropInfo->PropType->Kind));
  PropInfo->Access->SetOrd(Instance, Value);
}

long double GetFloatProp(TObject* Instance, PPropInfo PropInfo) {
  CheckRead(Instance, PropInfo, PropInfo && PropInfo->PropType->Kind == tkFloat);
  return PropInfo->Access->GetFloat(Instance);
}

void SetFloatProp(TObject* Instance, PPropInfo PropInfo, long double Value) {
  CheckWrite(Instance, PropInfo, PropInfo && PropInfo->PropType->Kind == tkFloat);
  PropInfo->Access->SetFloat(Instance, Value);
}

// Accepts all three string kinds. A wide string is narrowed on the way out, so U+00E9 becomes byte
// 0xE9 but U+20AC becomes '?'; use `GetWideStrProp` where that loss matters.
std::string GetStrProp(TObject* Instance, PPropInfo PropInfo) {
  CheckRead(Instance, PropInfo, PropInfo && IsStringKind(PropInfo->PropType->Kind));
  return PropInfo->Access->GetStr(Instance);
}

void SetStrProp(TObject* Instance, PPropInfo PropInfo, std::string_view Value) {
  CheckWrite(Instance, PropInfo, PropInfo && IsStringKind(PropInfo->PropType->Kind));
  // A setter taking a `std::string_view` receives this very view, so it must copy the characters
  // if it keeps them beyond the call.
  PropInfo->Access->SetStr(Instance, Value);
}

std::u16string GetWideStrProp(TObject* Instance, PPropInfo PropInfo) {
  CheckRead(Instance, PropInfo, PropInfo && PropInfo->PropType->Kind == tkWString);
  return PropInfo->Access->GetWideStr(Instance);
}

void SetWideStrProp(TObject* Instance, PPropInfo PropInfo, std::u16string_view Value) {
  CheckWrite(Instance, PropInfo, PropInfo && PropInfo->PropType->Kind == tkWString);
  PropInfo->Access->SetWideStr(Instance, Value);
}

TObject* GetObjectProp(TObject* Instance, PPropInfo PropInfo, TClass MinClass) {
  CheckRead(Instance, PropInfo, PropInfo && PropInfo->PropType->Kind == tkClass);
  TObject* object = PropInfo->Access->GetObject(Instance);
  // An object of another class gives nil, the same result as an empty property; a null `MinClass`
  // turns the filter off.
  if (object != nullptr && MinClass != nullptr && !object->InheritsFrom(MinClass)) return nullptr;
  return object;
}

void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value) {
  CheckWrite(Instance, PropInfo, PropInfo && PropInfo->PropType->Kind == tkClass);
  // The accessor downcasts `Value` without a check, so the class has to be verified here. Nil
  // passes and clears the property.
  if (Value != nullptr && !Value->InheritsFrom(GetTypeData(PropInfo->PropType)->ClassType)) {
    throw EPropertyConvertError(SInvalidPropertyValue);
  }
  PropInfo->Access->SetObject(Instance, Value);
}

TVariant GetVariantProp(TObject* Instance, PPropInfo PropInfo) {
  CheckRead(Instance, PropInfo, PropInfo && PropInfo->PropType->Kind == tkVariant);
  return PropInfo->Access->GetVariant(Instance);
}

void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const TVariant& Value) {
  CheckWrite(Instance, PropInfo, PropInfo && PropInfo->PropType->Kind == tkVariant);
  PropInfo->Access->SetVariant(Instance, Value);
}

void detail::CheckMethodProp(TObject* Instance, PPropInfo PropInfo, PTypeInfo MethodType,
                             bool Writing) {
  // Types are compared by record address, which requires the exact signature and not just
  // `tkMethod`: the accessor's `GetMethod` and `SetMethod` cast an untyped pointer to the
  // property's own `TMethod` type.
  const bool matches = PropInfo && PropInfo->PropType == MethodType;
  if (Writing) {
    CheckWrite(Instance, PropInfo, matches);
  } else {
    CheckRead(Instance, PropInfo, matches);
  }
}

TMethodRef GetMethodProp(TObject* Instance, PPropInfo PropInfo) {
  CheckRead(Instance, PropInfo, PropInfo != nullptr && PropInfo->PropType->Kind == tkMethod);
  return PropInfo->Access->GetMethodRef(Instance);
}

void SetMethodProp(TObject* Instance, PPropInfo PropInfo, const TMethodRef& Value) {
  CheckWrite(Instance, PropInfo, PropInfo != nullptr && PropInfo->PropType->Kind == tkMethod);
  // Handled before the type comparison because an unassigned reference may carry no type. Passing
  // `{}` also drops any leftover `Data`.
  if (Value.Code == nullptr) return PropInfo->Access->SetMethodRef(Instance, {});
  // The accessor reinterprets `Code` as the property's own thunk type, so a different signature
  // must be refused before the call.
  if (Value.Type != PropInfo->PropType) {
    throw EPropertyConvertError(Format(SInvalidPropertyType, {PropInfo->PropType->Name}));
  }
  PropInfo->Access->SetMethodRef(Instance, Value);
}

TMethodRef FindMethod(TObject* Root, std::string_view Name) {
  if (Root == nullptr) return {};
  PMethodInfo method = GetMethodInfo(Root->ClassType(), Name);
  if (method == nullptr) return {};
  // `Data` comes from `Self(Root)` rather than from `Root`, because the thunk expects a pointer to
  // the class that published the method.
  return {method->Self(Root), method->Code, method->Type};
}

void SetMethodPropByName(TObject* Instance, PPropInfo PropInfo, TObject* Root,
                         std::string_view MethodName) {
  const TMethodRef method = FindMethod(Root, MethodName);
  // A null `Root` and an unknown name both end here, before `Instance` and `PropInfo` are checked,
  // and the property keeps its value.
  if (method.Code == nullptr) {
    throw EPropertyError(Format(SMethodNotFound, {std::string(MethodName)}));
  }
  SetMethodProp(Instance, PropInfo, method);
}

// ---------------------------------------------------------------------------------------------
// Enumerations

std::string GetEnumName(PTypeInfo TypeInfo, int32_t Value) {
  if (TypeInfo == nullptr || TypeInfo->Kind != tkEnumeration) return {};
  std::span<const std::string> names = TypeInfo->Data->NameList;
  // Ordinals index the list from zero: with three names, 2 gives the last one and 3 gives an empty
  // string.
  if (Value < 0 || static_cast<std::size_t>(Value) >= names.size()) return {};
  return names[static_cast<std::size_t>(Value)];
}

// The match is exact, including case, and the first equal name wins. Since -1 means not found or
// not an enumeration, test for it before using the result as an ordinal.
int32_t GetEnumValue(PTypeInfo TypeInfo, std::string_view Name) {
  if (TypeInfo == nullptr || TypeInfo->Kind != tkEnumeration) return -1;
  std::span<const std::string> names = TypeInfo->Data->NameList;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == Name) return static_cast<int32_t>(i);
  }
  return -1;
}

void detail::RaiseOrdinalRange(int32_t) {
  throw EPropertyConvertError(SInvalidPropertyValue);
}

}  // namespace host
