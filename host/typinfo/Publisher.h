//===- host/typinfo/Publisher.h - Declaring published properties -*- C++ -*-===//
//
// Part of the type information unit; include host/TypInfo.h. A class declares its published
// properties in one static function, one line per property:
//
//   static void Published(host::TPublisher<TSampleNode>& p) {
//     p.Property("Caption", &TSampleNode::GetCaption, &TSampleNode::SetCaption);
//     p.Property("Weight", &TSampleNode::FWeight);             // a field, read and written
//     p.Property("Total", &TSampleNode::GetTotal);             // a getter alone: read-only
//     p.Property("Note", &TSampleNode::FNote).Stored(false);   // never stored
//     p.Property("Extra", &TSampleNode::FExtra).Stored(&TSampleNode::IsExtraStored);
//     p.Property("OnChange", &TSampleNode::FOnChange);           // an event, stored by name
//     p.Method<&TSampleNode::Refresh>("Refresh");                // a published method
//   }
//
// The reader is a field or a getter taking no argument; the writer, when given, a field or a
// setter taking one argument (by value or const reference) or `host::NoWriter`. Reader and
// writer may be members of a base class. The type kind, ordinal type, enumeration names and
// set element type follow from the C++ type (host/typinfo/Traits.h); a type without a kind, a
// reader and writer of different types, a member of an unrelated class or a name longer than
// 255 characters are compile errors. Declaring a name again in a derived class replaces the
// inherited property; declaring it twice in one class keeps the later declaration.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/typinfo/Traits.h"

namespace host {

/// The writer of a read-only property.
struct TNoWriter {};
inline constexpr TNoWriter NoWriter;

namespace detail {

template <class M>
struct TReaderOf {
  static constexpr bool Valid = false;
};
template <class V, class U>
requires std::is_member_object_pointer_v<V U::*>
struct TReaderOf<V U::*> {
  static constexpr bool Valid = true;
  using Value = std::remove_cv_t<V>;
  using Class = U;
  static Value Get(V U::*Field, U* Object) { return Object->*Field; }
  static constexpr bool kByReference = true;
  static const V& Ref(V U::*Field, U* Object) { return Object->*Field; }
};
#define QUORVEL_GETTER_READER(Qualifiers)                                                    \
  template <class R, class U>                                                                \
  struct TReaderOf<R (U::*)() Qualifiers> {                                                  \
    static constexpr bool Valid = true;                                                      \
    using Value = std::remove_cvref_t<R>;                                                    \
    using Class = U;                                                                         \
    static Value Get(R (U::*Getter)() Qualifiers, U* Object) { return (Object->*Getter)(); } \
    static constexpr bool kByReference = std::is_lvalue_reference_v<R>;                      \
    static const Value& Ref(R (U::*Getter)() Qualifiers, U* Object) requires kByReference {  \
      return (Object->*Getter)();                                                            \
    }                                                                                        \
  };
QUORVEL_GETTER_READER()
QUORVEL_GETTER_READER(const)
QUORVEL_GETTER_READER(noexcept)
QUORVEL_GETTER_READER(const noexcept)
#undef QUORVEL_GETTER_READER

template <class M>
struct TWriterOf {
  static constexpr bool Valid = false;
};
template <>
struct TWriterOf<TNoWriter> {
  static constexpr bool Valid = true;
};
template <class V, class U>
requires std::is_member_object_pointer_v<V U::*>
struct TWriterOf<V U::*> {
  static constexpr bool Valid = !std::is_const_v<V>;
  using Value = std::remove_cv_t<V>;
  using Class = U;
  static void Put(V U::*Field, U* Object, Value&& NewValue) {
    Object->*Field = std::move(NewValue);
  }
};
#define QUORVEL_SETTER_WRITER(Qualifiers)                                        \
  template <class R, class U, class A>                                           \
  struct TWriterOf<R (U::*)(A) Qualifiers> {                                     \
    static constexpr bool Valid = true;                                          \
    using Value = std::remove_cvref_t<A>;                                        \
    using Class = U;                                                             \
    static void Put(R (U::*Setter)(A) Qualifiers, U* Object, Value&& NewValue) { \
      (Object->*Setter)(std::move(NewValue));                                    \
    }                                                                            \
  };
QUORVEL_SETTER_WRITER()
QUORVEL_SETTER_WRITER(noexcept)
#undef QUORVEL_SETTER_WRITER

// Not satisfied either by a writer without a value type (host::NoWriter).
template <class Writer>
concept TWritesView = std::is_same_v<typename TWriterOf<Writer>::Value, std::string_view>;

/// Whether `Writer` may write a property whose reader gives `V`: the same type, or a view for
/// a string.
template <class Writer, class V>
inline constexpr bool WritesValueOf = std::is_same_v<typename TWriterOf<Writer>::Value, V> ||
                                      (std::is_same_v<V, std::string> && TWritesView<Writer>);

/// Narrows and widens strings byte for byte, as the host converts between its 8-bit code page
/// and wide strings in Latin-1: a wide character above 255 becomes '?'.
std::string NarrowString(std::u16string_view Value);
std::u16string WidenString(std::string_view Value);

/// The accessor of one property of class `Self` whose reader is `Reader` and writer `Writer`.
template <class Self, class Reader, class Writer>
class TPropAccessorOf final : public TPropAccessor {
  using V = typename TReaderOf<Reader>::Value;
  using Traits = TTypeTraits<V>;
  static constexpr TTypeKind kKind = Traits::Kind;
  static constexpr bool kWritable = !std::is_same_v<Writer, TNoWriter>;
  // A string setter that takes a view is handed the stream's bytes without a copy between.
  static constexpr bool kTakesView = TWritesView<Writer>;

 public:
  TPropAccessorOf(Reader R, Writer W) noexcept : FReader(R), FWriter(W) {}

  bool HasWriter() const noexcept override { return kWritable; }

  int32_t GetOrd(TObject* Instance) const override {
    if constexpr (IsOrdinalKind(kKind)) return Traits::ToOrd(Get(Instance));
    return TPropAccessor::GetOrd(Instance);
  }
  void SetOrd(TObject* Instance, int32_t Value) const override {
    if constexpr (kWritable && IsOrdinalKind(kKind)) return Put(Instance, Traits::FromOrd(Value));
    TPropAccessor::SetOrd(Instance, Value);
  }
  long double GetFloat(TObject* Instance) const override {
    if constexpr (kKind == tkFloat) return Traits::ToFloat(Get(Instance));
    return TPropAccessor::GetFloat(Instance);
  }
  void SetFloat(TObject* Instance, long double Value) const override {
    if constexpr (kWritable && kKind == tkFloat) return Put(Instance, Traits::FromFloat(Value));
    TPropAccessor::SetFloat(Instance, Value);
  }
  std::string GetStr(TObject* Instance) const override {
    if constexpr (kKind == tkLString) return Get(Instance);
    if constexpr (kKind == tkString) return Get(Instance).Str();
    if constexpr (kKind == tkWString) return NarrowString(Get(Instance));
    return TPropAccessor::GetStr(Instance);
  }
  const std::string* PeekStr(TObject* Instance) const override {
    if constexpr (kKind == tkLString && TReaderOf<Reader>::kByReference) {
      return &TReaderOf<Reader>::Ref(FReader, static_cast<Self*>(Instance));
    }
    return nullptr;
  }
  const void* FieldAddress(TObject* Instance) const override {
    if constexpr (std::is_member_object_pointer_v<Reader>) {
      return &(static_cast<Self*>(Instance)->*FReader);
    }
    return nullptr;
  }
  void SetStr(TObject* Instance, std::string_view Value) const override {
    if constexpr (kTakesView) {
      return TWriterOf<Writer>::Put(FWriter, static_cast<Self*>(Instance), std::move(Value));
    }
    if constexpr (kWritable && (kKind == tkLString || kKind == tkString)) {
      return Put(Instance, V(Value));
    }
    if constexpr (kWritable && kKind == tkWString) return Put(Instance, WidenString(Value));
    TPropAccessor::SetStr(Instance, Value);
  }
  std::u16string GetWideStr(TObject* Instance) const override {
    if constexpr (kKind == tkWString) return Get(Instance);
    return TPropAccessor::GetWideStr(Instance);
  }
  void SetWideStr(TObject* Instance, std::u16string_view Value) const override {
    if constexpr (kWritable && kKind == tkWString) return Put(Instance, V(Value));
    TPropAccessor::SetWideStr(Instance, Value);
  }
  TObject* GetObject(TObject* Instance) const override {
    if constexpr (kKind == tkClass) return Get(Instance);
    return TPropAccessor::GetObject(Instance);
  }
  void SetObject(TObject* Instance, TObject* Value) const override {
    // The caller has checked that `Value` is nil or of the property's class.
    if constexpr (kWritable && kKind == tkClass) return Put(Instance, static_cast<V>(Value));
    TPropAccessor::SetObject(Instance, Value);
  }
  TVariant GetVariant(TObject* Instance) const override {
    if constexpr (kKind == tkVariant) return Get(Instance);
    return TPropAccessor::GetVariant(Instance);
  }
  void SetVariant(TObject* Instance, const TVariant& Value) const override {
    if constexpr (kWritable && kKind == tkVariant) return Put(Instance, V(Value));
    TPropAccessor::SetVariant(Instance, Value);
  }
  void GetMethod(TObject* Instance, void* Method) const override {
    if constexpr (kKind == tkMethod) {
      *static_cast<V*>(Method) = Get(Instance);
      return;
    }
    TPropAccessor::GetMethod(Instance, Method);
  }
  void SetMethod(TObject* Instance, const void* Method) const override {
    if constexpr (kWritable && kKind == tkMethod)
      return Put(Instance, V(*static_cast<const V*>(Method)));
    TPropAccessor::SetMethod(Instance, Method);
  }
  TMethodRef GetMethodRef(TObject* Instance) const override {
    if constexpr (kKind == tkMethod) {
      const V method = Get(Instance);
      return {method.Data(), reinterpret_cast<TMethodCode>(method.Code()), TypeInfoOf<V>()};
    }
    return TPropAccessor::GetMethodRef(Instance);
  }
  void SetMethodRef(TObject* Instance, const TMethodRef& Value) const override {
    // The caller has checked that the reference has the property's method type.
    if constexpr (kWritable && kKind == tkMethod) {
      return Put(Instance, V(Value.Data, reinterpret_cast<typename V::Thunk>(Value.Code)));
    }
    TPropAccessor::SetMethodRef(Instance, Value);
  }

 protected:
  const void* HeldWriter(const void* Key) const noexcept override {
    return Key == &kWriterKey<Writer> ? &FWriter : nullptr;
  }

 private:
  V Get(TObject* Instance) const {
    return TReaderOf<Reader>::Get(FReader, static_cast<Self*>(Instance));
  }
  void Put(TObject* Instance, V&& Value) const {
    if constexpr (kWritable)
      TWriterOf<Writer>::Put(FWriter, static_cast<Self*>(Instance), std::move(Value));
  }

  Reader FReader;
  Writer FWriter;
};

template <class M>
struct TMethodOf {
  static constexpr bool Valid = false;
};
#define QUORVEL_PUBLISHED_METHOD(Qualifiers)       \
  template <class R, class U, class... Args>       \
  struct TMethodOf<R (U::*)(Args...) Qualifiers> { \
    static constexpr bool Valid = true;            \
    using Class = U;                               \
    using Event = TMethod<R(Args...)>;             \
  };
QUORVEL_PUBLISHED_METHOD()
QUORVEL_PUBLISHED_METHOD(noexcept)
#undef QUORVEL_PUBLISHED_METHOD

}  // namespace detail

/// The published properties and methods that one class declares itself, as its `Published`
/// fills them.
class TPublishedTable {
 public:
  explicit TPublishedTable(TClass Owner) noexcept : FOwner(Owner) {}

  /// Adds a property of the owning class, replacing an earlier one of the same name.
  TPropInfo& Add(std::string_view Name, PTypeInfo Type,
                 std::unique_ptr<const TPropAccessor> Access);
  /// Adds a published method of the owning class, replacing an earlier one of the same name.
  void AddMethod(std::string_view Name, PTypeInfo Type, TMethodCode Code, void* (*Self)(TObject*));
  TClass Owner() const noexcept { return FOwner; }
  /// The properties in declaration order; the type information unit takes them over.
  std::vector<std::unique_ptr<TPropInfo>>& Entries() noexcept { return FEntries; }
  std::vector<std::unique_ptr<TMethodInfo>>& Methods() noexcept { return FMethods; }

 private:
  TClass FOwner;
  std::vector<std::unique_ptr<TPropInfo>> FEntries;
  std::vector<std::unique_ptr<TMethodInfo>> FMethods;
};

/// The property just declared, to give its stored specifier (always stored by default).
template <class Self>
class TPropertyDecl {
 public:
  explicit TPropertyDecl(TPropInfo& Info) noexcept : FInfo(Info) {}

  /// Stored always (true) or never (false).
  TPropertyDecl& Stored(bool Value) {
    FInfo.Stored = Value ? TStoredSpec::Always : TStoredSpec::Never;
    FInfo.StoredTest = nullptr;
    return *this;
  }
  /// Stored when the object's `Test` answers true.
  template <class U, class B>
  TPropertyDecl& Stored(B (U::*Test)() const) {
    static_assert(std::is_same_v<B, bool>, "a stored test returns bool");
    static_assert(std::is_base_of_v<U, Self>,
                  "a stored test is a member of the class or of one of its bases");
    FInfo.Stored = TStoredSpec::Test;
    FInfo.StoredTest = [Test](TObject* Instance) {
      return (static_cast<Self*>(Instance)->*Test)();
    };
    return *this;
  }

 private:
  TPropInfo& FInfo;
};

/// Declares the published properties of class `Self`; see the top of this file.
template <class Self>
class TPublisher {
 public:
  explicit TPublisher(TPublishedTable& Table) noexcept : FTable(Table) {}

  /// A property read through `Read`: a field is also written directly, a getter alone makes the
  /// property read-only.
  template <std::size_t N, class Reader>
  TPropertyDecl<Self> Property(const char (&Name)[N], Reader Read) {
    if constexpr (std::is_member_object_pointer_v<Reader>) {
      return Property(Name, Read, Read);
    } else {
      return Property(Name, Read, NoWriter);
    }
  }

  /// A published method, found by name through `MethodAddress` and read into event properties
  /// from a form: `p.Method<&TForm1::Button1Click>("Button1Click")`. A `TMethod` bound to an
  /// object of this class with `TMethod<...>::Bind<&TForm1::Button1Click>(form)` holds its code,
  /// so `MethodName` names it and the writer stores the event by that name.
  template <auto M, std::size_t N>
  void Method(const char (&Name)[N]) {
    static_assert(N >= 2 && N <= 256, "a published method's name has 1 to 255 characters");
    using Info = detail::TMethodOf<decltype(M)>;
    static_assert(Info::Valid, "a published method is a non-static member function");
    if constexpr (Info::Valid) {
      static_assert(std::is_base_of_v<typename Info::Class, Self>,
                    "a published method is a member of the class or of one of its bases");
      using Event = typename Info::Event;
      const Event bound = Event::template Bind<M>(static_cast<Self*>(nullptr));
      FTable.AddMethod(Name, TypeInfoOf<Event>(), reinterpret_cast<TMethodCode>(bound.Code()),
                       [](TObject* Instance) -> void* { return static_cast<Self*>(Instance); });
    }
  }

  /// A property read through `Read` and written through `Write` (or `host::NoWriter`).
  template <std::size_t N, class Reader, class Writer>
  TPropertyDecl<Self> Property(const char (&Name)[N], Reader Read, Writer Write) {
    static_assert(N >= 2 && N <= 256, "a published property's name has 1 to 255 characters");
    static_assert(detail::TReaderOf<Reader>::Valid,
                  "the reader of a published property is a field or a getter taking no argument");
    if constexpr (detail::TReaderOf<Reader>::Valid) {
      using V = typename detail::TReaderOf<Reader>::Value;
      static_assert(std::is_base_of_v<typename detail::TReaderOf<Reader>::Class, Self>,
                    "the reader of a published property is a member of the class or of a base");
      static_assert(Publishable<V>,
                    "this C++ type has no type kind: use an integer of 8, 16 or 32 bits, char, "
                    "char16_t, bool, an enumeration declared with QUORVEL_ENUM, a host::TSet of "
                    "one, float, double, long double, host::ShortString, std::string, "
                    "std::u16string, host::TVariant, a host::TMethod or a pointer to a class "
                    "derived from host::TObject");
      static_assert(detail::TWriterOf<Writer>::Valid,
                    "the writer of a published property is a non-const field, a setter taking "
                    "one argument, or host::NoWriter");
      if constexpr (!std::is_same_v<Writer, TNoWriter> && detail::TWriterOf<Writer>::Valid) {
        static_assert(detail::WritesValueOf<Writer, V>,
                      "the reader and the writer of a published property have the same type "
                      "(a setter of a std::string may take a std::string_view)");
        static_assert(std::is_base_of_v<typename detail::TWriterOf<Writer>::Class, Self>,
                      "the writer of a published property is a member of the class or of a base");
      }
      if constexpr (Publishable<V>) {
        auto access = std::make_unique<detail::TPropAccessorOf<Self, Reader, Writer>>(Read, Write);
        return TPropertyDecl<Self>(FTable.Add(Name, TypeInfoOf<V>(), std::move(access)));
      }
    }
  }

 private:
  TPublishedTable& FTable;
};

}  // namespace host
