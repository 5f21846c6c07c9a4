//===- host/System.h - Root object model of the host stand-in -*- C++ -*-===//
//
// The host class library's System unit, as far as this library needs it: the root class
// `TObject` with class names and class references, virtual construction through class
// records, the base exception class, reference-counted interfaces and method references.
//
// Every class of the object model declares itself with one macro at the top of its body:
//
//   class TSampleNode : public Treecoll::TTreeCollection {
//     QUORVEL_CLASS(TSampleNode, Treecoll::TTreeCollection)
//    public:
//     using TTreeCollection::TTreeCollection;   // the family constructor
//   };
//
// The macro gives the class a static class record (`StaticClass()`): its name, its parent's
// record, a factory that runs the family constructor (a node's parent, a component's owner, a
// collection item's collection) and, when the class declares a static `Published` function,
// the hook through which the type information unit learns its published properties.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace host {

class TObject;
struct TTypeInfo;       // the type information unit's record of a type (TypInfo.h)
class TPublishedTable;  // filled by the type information unit (TypInfo.h)
template <class T>
class TPublisher;  // the per-class property declarer (TypInfo.h)

/// Runs the family constructor of a class; the argument is the family's constructor argument
/// (parent node, owning component, owning collection) or ignored for classes without family.
using TFactory = TObject* (*)(TObject* Arg);
/// Declares the published properties of one class (not those it inherits) into a table.
using TPublishThunk = void (*)(TPublishedTable& Table);

/// The static record of one class: what a class reference points to.
struct TClassRecord {
  const char* Name;            ///< the class name as the host reports it, e.g. "TTreeCollection"
  const TClassRecord* Parent;  ///< nil for TObject
  TFactory Factory;            ///< nil for abstract classes and classes without family constructor
  TPublishThunk Publish;       ///< nil when the class declares no published properties itself
  /// The class's type information, made on first use by the type information unit.
  mutable std::atomic<const TTypeInfo*> TypeInfo{nullptr};

  /// True when this class is `Other` or derives from it. A nil `Other` gives false.
  bool InheritsFrom(const TClassRecord* Other) const noexcept;
  std::string_view ClassName() const noexcept { return Name; }
};

/// A class reference: the record of a class, or nil.
using TClass = const TClassRecord*;

namespace detail {

template <class Self>
constexpr TFactory FactoryOf() noexcept {
  if constexpr (std::is_abstract_v<Self>) {
    return nullptr;
  } else if constexpr (requires { typename Self::TFamilyArg; }) {
    if constexpr (std::is_constructible_v<Self, typename Self::TFamilyArg*>) {
      return [](TObject* Arg) -> TObject* {
        return new Self(static_cast<typename Self::TFamilyArg*>(Arg));
      };
    } else {
      return nullptr;
    }
  } else if constexpr (std::is_default_constructible_v<Self>) {
    return [](TObject*) -> TObject* { return new Self(); };
  } else {
    return nullptr;
  }
}

// A class publishes properties when it declares `static void Published(host::TPublisher<Self>&)`
// itself; the `Published` of a base class takes a publisher of the base and does not match.
template <class Self>
constexpr TPublishThunk PublishOf() noexcept {
  if constexpr (requires(TPublisher<Self> & p) { Self::Published(p); }) {
    return [](TPublishedTable& Table) {
      TPublisher<Self> publisher(Table);
      Self::Published(publisher);
    };
  } else {
    return nullptr;
  }
}

}  // namespace detail

/// Declares the class record of `Self`, whose direct base is `Base`. Put it first in the class
/// body; it leaves the access at `private`. `Self` is the unqualified class name.
#define QUORVEL_CLASS(Self, Base)                                               \
 public:                                                                        \
  using inherited = Base;                                                       \
  static ::host::TClass StaticClass() noexcept {                                \
    static const ::host::TClassRecord record{#Self,                             \
                                             Base::StaticClass(),               \
                                             ::host::detail::FactoryOf<Self>(), \
                                             ::host::detail::PublishOf<Self>(), \
                                             {}};                               \
    return &record;                                                             \
  }                                                                             \
  ::host::TClass ClassType() const noexcept override {                          \
    return StaticClass();                                                       \
  }                                                                             \
                                                                                \
 private:

/// The root of every class of the object model.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClass StaticClass() noexcept;
  /// The record of the object's actual class.
  virtual TClass ClassType() const noexcept;
  /// The actual class's name, e.g. "TSampleNode".
  std::string ClassName() const { return ClassType()->Name; }
  /// True when the object's class is `Class` or derives from it.
  bool InheritsFrom(TClass Class) const noexcept { return ClassType()->InheritsFrom(Class); }
};

/// The membership test of the host's `is`: false for nil.
template <class T>
bool Is(const TObject* Object) noexcept {
  return Object != nullptr && Object->InheritsFrom(T::StaticClass());
}

/// The host's checked `as` without raising: the object as a `T`, or nil when it is not one.
template <class T>
T* As(TObject* Object) noexcept {
  return Is<T>(Object) ? static_cast<T*>(Object) : nullptr;
}

/// The base exception class of the host. `what()` is the message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

/// Declares an exception class that adds nothing to its base but its name.
#define QUORVEL_EXCEPTION(Name, Base)                 \
  class Name : public Base {                          \
    using QuorvelExceptionBase = Base;                \
                                                      \
   public:                                            \
    using QuorvelExceptionBase::QuorvelExceptionBase; \
  }

QUORVEL_EXCEPTION(EConvertError, Exception);
QUORVEL_EXCEPTION(EAbstractError, Exception);

/// A class reference typed by the base class `Base` of a family: it constructs through the
/// record it names, so the class named is built, not `Base`.
template <class Base>
class TClassOf {
 public:
  constexpr TClassOf() noexcept = default;
  constexpr TClassOf(TClass Class) noexcept : FClass(Class) {}  // NOLINT: implicit on purpose
  constexpr TClass Class() const noexcept { return FClass; }
  constexpr explicit operator bool() const noexcept { return FClass != nullptr; }
  friend constexpr bool operator==(TClassOf, TClassOf) noexcept = default;

  /// True when the named class is `Base` or derives from it and can be constructed.
  bool CanCreate() const noexcept {
    return FClass != nullptr && FClass->Factory != nullptr &&
           FClass->InheritsFrom(Base::StaticClass());
  }
  /// Runs the family constructor of the named class. Raises `EConvertError` when the class is
  /// not a `Base` or has no family constructor.
  template <class Arg>
  Base* Create(Arg* FamilyArg) const {
    if (!CanCreate()) {
      throw EConvertError(std::string("Cannot create an instance of ") +
                          (FClass ? FClass->Name : "nil"));
    }
    return static_cast<Base*>(FClass->Factory(FamilyArg));
  }

 private:
  TClass FClass = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Interfaces

/// An interface identifier.
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
};

/// Result codes of `QueryInterface`.
inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

/// The root of every interface: reference counting and interface queries.
class IUnknown {
 public:
  static constexpr TGUID IID{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual int32_t QueryInterface(const TGUID& IID, void** Obj) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  ~IUnknown() = default;
};

/// A counted reference to an interface `I`: adds a reference when it takes one, releases it
/// when it lets go.
template <class I>
class TInterfacePtr {
 public:
  TInterfacePtr() noexcept = default;
  TInterfacePtr(std::nullptr_t) noexcept {}
  /// Takes a new counted reference to `Raw` (nil allowed).
  explicit TInterfacePtr(I* Raw) noexcept : FRaw(Raw) {
    if (FRaw) FRaw->_AddRef();
  }
  TInterfacePtr(const TInterfacePtr& Other) noexcept : TInterfacePtr(Other.FRaw) {}
  TInterfacePtr(TInterfacePtr&& Other) noexcept : FRaw(std::exchange(Other.FRaw, nullptr)) {}
  /// A reference to an object's interface `J` is also one to the interfaces `J` derives from.
  template <class J>
  requires(!std::is_same_v<J, I> && std::is_convertible_v<J*, I*>)
      TInterfacePtr(TInterfacePtr<J> Other)
  noexcept  // NOLINT: implicit, as for raw pointers
      : FRaw(static_cast<I*>(Other.Detach())) {}
  TInterfacePtr& operator=(TInterfacePtr Other) noexcept {
    std::swap(FRaw, Other.FRaw);
    return *this;
  }
  ~TInterfacePtr() {
    if (FRaw) FRaw->_Release();
  }

  /// Wraps a reference that the caller already counted, without adding one.
  static TInterfacePtr Adopt(I* Counted) noexcept {
    TInterfacePtr p;
    p.FRaw = Counted;
    return p;
  }
  /// Gives up the reference without releasing it.
  I* Detach() noexcept { return std::exchange(FRaw, nullptr); }

  I* get() const noexcept { return FRaw; }
  I* operator->() const noexcept { return FRaw; }
  I& operator*() const noexcept { return *FRaw; }
  explicit operator bool() const noexcept { return FRaw != nullptr; }
  friend bool operator==(const TInterfacePtr& A, const TInterfacePtr& B) noexcept {
    return A.FRaw == B.FRaw;
  }

 private:
  I* FRaw = nullptr;
};

/// Reference-counted object implementing `IUnknown`; it destroys itself when the count returns
/// to zero. Derived classes answer further interfaces by overriding `GetInterface`.
class TInterfacedObject : public TObject, public IUnknown {
  QUORVEL_CLASS(TInterfacedObject, TObject)

 public:
  TInterfacedObject() = default;
  int32_t QueryInterface(const TGUID& IID, void** Obj) override;
  int32_t _AddRef() override;
  int32_t _Release() override;
  int32_t RefCount() const noexcept { return FRefCount.load(std::memory_order_acquire); }

 protected:
  /// Stores in `Obj` the object's implementation of `IID`, or returns false.
  virtual bool GetInterface(const TGUID& IID, void** Obj);

 private:
  std::atomic<int32_t> FRefCount{0};
};

// ---------------------------------------------------------------------------------------------
// Method references

template <class Signature>
class TMethod;

/// A method reference: a function bound to an object, two words, trivially copyable and
/// comparable. An unassigned method compares equal to `TMethod()`.
///
///   auto m = host::TMethod<void(TTreeCollection*)>::Bind<&TLevels::Changed>(levels);
///   if (Assigned(m)) m(node);
template <class R, class... Args>
class TMethod<R(Args...)> {
 public:
  using Thunk = R (*)(void*, Args...);

  constexpr TMethod() noexcept = default;
  constexpr TMethod(void* Data, Thunk Code) noexcept : FData(Data), FCode(Code) {}

  /// Binds member function `M` to `Object`.
  template <auto M, class C>
  static TMethod Bind(C* Object) noexcept {
    return TMethod(static_cast<void*>(Object), [](void* Bound, Args... Arguments) -> R {
      return (static_cast<C*>(Bound)->*M)(std::forward<Args>(Arguments)...);
    });
  }
  /// Binds a free function `F` that takes the bound data first.
  template <R (*F)(void*, Args...)>
  static constexpr TMethod BindFree(void* Data) noexcept {
    return TMethod(Data, F);
  }

  R operator()(Args... Arguments) const { return FCode(FData, std::forward<Args>(Arguments)...); }

  void* Data() const noexcept { return FData; }
  Thunk Code() const noexcept { return FCode; }
  friend constexpr bool operator==(const TMethod&, const TMethod&) noexcept = default;
  friend constexpr bool Assigned(const TMethod& M) noexcept { return M.FCode != nullptr; }

 private:
  void* FData = nullptr;
  Thunk FCode = nullptr;
};

}  // namespace host
