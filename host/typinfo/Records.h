//===- host/typinfo/Records.h - Type records and property descriptors -*- C++ -*-===//
//
// Part of the type information unit; include host/TypInfo.h. A type is described by a
// `TTypeInfo` (kind and name) with its `TTypeData`; a published property by a `TPropInfo`
// (name, type, accessors, stored specifier); a published method by a `TMethodInfo`. Every record
// lives as long as the program and is shared: callers hold plain pointers (`PTypeInfo`,
// `PPropInfo`) and never free them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "host/System.h"
#include "host/typinfo/Kinds.h"
#include "host/typinfo/Values.h"

namespace host {

QUORVEL_EXCEPTION(EPropertyError, Exception);
QUORVEL_EXCEPTION(EPropertyConvertError, Exception);

struct TTypeData;

/// The record of one type: its kind, its name (for messages) and its data.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  std::string_view Name;
  const TTypeData* Data = nullptr;  ///< read it through `GetTypeData`
};
using PTypeInfo = const TTypeInfo*;

/// What is known of a type beyond its kind; each field applies to the kinds named.
struct TTypeData {
  TOrdType OrdType = otSLong;             ///< integer, char, enumeration, set, wide char
  int32_t MinValue = 0;                   ///< integer, char, enumeration, wide char
  int32_t MaxValue = 0;                   ///< integer, char, enumeration, wide char
  std::span<const std::string> NameList;  ///< enumeration: the names in ordinal order
  PTypeInfo CompType = nullptr;           ///< set: the element type
  TFloatType FloatType = ftExtended;      ///< float
  uint8_t MaxLength = 0;                  ///< short string: 255
  TClass ClassType = nullptr;             ///< class: the class record
  int32_t PropCount = 0;                  ///< class: published properties, inherited ones included
};

class TPropAccessor;

/// The code of a method, as a `TMethod` holds it, with its signature set aside: a published
/// method's thunk, comparable and convertible back to the `TMethod` of its own signature.
using TMethodCode = void (*)();

/// A method reference of any signature: the object, the code, and the method type
/// (`TypeInfoOf<TMethod<Signature>>()`) that says how the code is called. Unassigned: no code.
struct TMethodRef {
  void* Data = nullptr;
  TMethodCode Code = nullptr;
  PTypeInfo Type = nullptr;
};

/// The descriptor of one published method.
struct TMethodInfo {
  std::string Name;
  PTypeInfo Type = nullptr;  ///< the `TMethod` type it can be held in
  TMethodCode Code = nullptr;
  TClass Owner = nullptr;  ///< the class whose `Published` declares it
  /// The object pointer the code expects, made from an instance of `Owner` (or a descendant).
  void* (*Self)(TObject* Instance) = nullptr;
};
using PMethodInfo = const TMethodInfo*;

/// How a property's stored test is given.
enum class TStoredSpec : uint8_t { Always, Never, Test };

/// The descriptor of one published property.
struct TPropInfo {
  std::string Name;  ///< as declared, 1 to 255 bytes
  PTypeInfo PropType = nullptr;
  TClass Owner = nullptr;  ///< the class whose `Published` declares it
  int32_t NameIndex = 0;   ///< its place in the declaration order of `Owner`
  TStoredSpec Stored = TStoredSpec::Always;
  std::function<bool(TObject*)> StoredTest;  ///< set for `TStoredSpec::Test`
  std::unique_ptr<const TPropAccessor> Access;

  bool HasWriter() const noexcept;
};
using PPropInfo = const TPropInfo*;

namespace detail {
/// One address per writer type, by which an accessor tells the type of the writer it holds.
template <class W>
inline constexpr char kWriterKey = 0;
}  // namespace detail

/// Reads and writes one property of an object; made by `TPublisher` for each declaration.
/// The object passed is an instance of the declaring class (the `Get...Prop` functions check
/// this). The base refuses every operation with `EPropertyError`; a property's accessor
/// answers the operations of its kind.
class TPropAccessor {
 public:
  virtual ~TPropAccessor() = default;
  virtual bool HasWriter() const noexcept = 0;
  virtual int32_t GetOrd(TObject* Instance) const;
  virtual void SetOrd(TObject* Instance, int32_t Value) const;
  virtual long double GetFloat(TObject* Instance) const;
  virtual void SetFloat(TObject* Instance, long double Value) const;
  virtual std::string GetStr(TObject* Instance) const;
  /// The string a long string property reads, without a copy, when its reader hands out a
  /// reference (a field or a getter returning `const std::string&`); nil otherwise. Valid until
  /// the object changes.
  virtual const std::string* PeekStr(TObject* Instance) const;
  /// The field the property reads, when its reader is a field rather than a getter; nil
  /// otherwise. It lies at the same place in every object of one dynamic type, so that a
  /// caller that reads many objects can read the field without a call.
  virtual const void* FieldAddress(TObject* Instance) const;
  virtual void SetStr(TObject* Instance, std::string_view Value) const;
  virtual std::u16string GetWideStr(TObject* Instance) const;
  virtual void SetWideStr(TObject* Instance, std::u16string_view Value) const;
  virtual TObject* GetObject(TObject* Instance) const;
  virtual void SetObject(TObject* Instance, TObject* Value) const;
  virtual TVariant GetVariant(TObject* Instance) const;
  virtual void SetVariant(TObject* Instance, const TVariant& Value) const;
  /// `Method` points to a `TMethod` of the property's own signature.
  virtual void GetMethod(TObject* Instance, void* Method) const;
  virtual void SetMethod(TObject* Instance, const void* Method) const;
  /// The same, whatever the signature: `Value.Type` is the property's own method type.
  virtual TMethodRef GetMethodRef(TObject* Instance) const;
  virtual void SetMethodRef(TObject* Instance, const TMethodRef& Value) const;

  /// True when the property is written through `Writer`, a field or setter pointer of the type
  /// it was published with: code that knows what that writer does may do it directly.
  template <class W>
  bool WritesThrough(W Writer) const noexcept {
    const void* held = HeldWriter(&detail::kWriterKey<W>);
    return held != nullptr && *static_cast<const W*>(held) == Writer;
  }

 protected:
  /// The writer held, when `Key` is the key of its type (`detail::kWriterKey`); else nil.
  virtual const void* HeldWriter(const void* Key) const noexcept;
};

inline bool TPropInfo::HasWriter() const noexcept {
  return Access != nullptr && Access->HasWriter();
}

/// The type information of a class, made on first use and kept for the life of the program;
/// nil for a nil class. Safe to call from several threads.
PTypeInfo ClassInfo(TClass AClass);

namespace detail {
[[noreturn]] void RaiseOrdinalRange(int32_t Value);
}  // namespace detail

}  // namespace host
