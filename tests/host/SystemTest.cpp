//===- tests/host/SystemTest.cpp - Object model, formatting, class registry -===//
#include <gtest/gtest.h>

#include "host/Classes.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "support/ExpectThrowMsg.h"

namespace {

// Checks the host runtime from the caller's side, from class records and the registry to
// formatting, string helpers, bound methods, counted interfaces and component ownership. The empty
// classes form two branches, TDerived under TBase under TPersistent and TOwned under TComponent,
// so a test can ask for both a match and a mismatch. The registry outlives a single call, so the
// test that registers a class also takes it out again.
class TBase : public host::TPersistent {
  QUORVEL_CLASS(TBase, host::TPersistent)
};
class TDerived : public TBase {
  QUORVEL_CLASS(TDerived, TBase)
};
// Inherits the TComponent constructors so that creation through a class reference can pass it an
// owner.
class TOwned : public host::TComponent {
  QUORVEL_CLASS(TOwned, host::TComponent)

 public:
  using TComponent::TComponent;
};

TEST(ClassRecord, NamesParentsAndMembership) {
  TDerived d;
  EXPECT_EQ(d.ClassName(), "TDerived");
  EXPECT_EQ(TDerived::StaticClass()->Parent, TBase::StaticClass());
  EXPECT_TRUE(d.InheritsFrom(host::TPersistent::StaticClass()));
  EXPECT_TRUE(d.InheritsFrom(host::TObject::StaticClass()));
  // Membership runs from a class up to its ancestors, so a parent does not count as its own child.
  EXPECT_FALSE(TBase::StaticClass()->InheritsFrom(TDerived::StaticClass()));
  EXPECT_FALSE(d.InheritsFrom(nullptr));
  EXPECT_TRUE(host::Is<TBase>(&d));
  EXPECT_FALSE(host::Is<TBase>(nullptr));
  EXPECT_EQ(host::As<host::TComponent>(&d), nullptr);
}

TEST(ClassRecord, VirtualConstructionBuildsTheNamedClass) {
  host::TComponent owner(nullptr);
  host::TComponentClass cls = TOwned::StaticClass();
  // No delete follows, because the new component belongs to owner, which destroys it at the end of
  // the test.
  host::TComponent* made = cls.Create(&owner);
  EXPECT_EQ(made->ClassName(), "TOwned");
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  // A class reference may hold a class outside the component branch; CanCreate tells this
  // beforehand, and Create throws.
  host::TComponentClass notAComponent = TBase::StaticClass();
  EXPECT_FALSE(notAComponent.CanCreate());
  EXPECT_THROW(notAComponent.Create(&owner), host::EConvertError);
}

TEST(ClassRegistry, RegisterFindAndDuplicates) {
  host::RegisterClass(TDerived::StaticClass());
  host::RegisterClass(TDerived::StaticClass());  // same class again: nothing
  EXPECT_EQ(host::GetClass("TDerived"), TDerived::StaticClass());
  EXPECT_EQ(host::GetClass("tderived"), nullptr);
  EXPECT_THROW_MSG(host::FindClass("TMissing"), host::EClassNotFound, "Class TMissing not found");
  // One removal is enough after two registrations, which shows that the second one left no extra
  // entry.
  host::UnRegisterClass(TDerived::StaticClass());
  EXPECT_EQ(host::GetClass("TDerived"), nullptr);
}

TEST(Format, Directives) {
  struct TRow {
    const char* Fmt;
    std::string Expected;
  };
  // Width pads on the left, so %5d turns 42 into three blanks and 42, while the minus in %-4s pads
  // ab on the right. Precision fills a number with zeros, so %.3d makes 7 into 007. The case of x
  // picks the case of the hex digits; the case of s changes nothing.
  const TRow rows[] = {
      {"List index out of bounds (%d)", "List index out of bounds (-3)"},
      {"%s-%S", "a-b"},
      {"%5d|%-4s|", "   42|ab  |"},
      {"%x %X %u", "ff FF 7"},
      {"100%%", "100%"},
      {"%.3d", "007"},
  };
  EXPECT_EQ(host::Format(rows[0].Fmt, {-3}), rows[0].Expected);
  EXPECT_EQ(host::Format(rows[1].Fmt, {"a", "b"}), rows[1].Expected);
  EXPECT_EQ(host::Format(rows[2].Fmt, {42, "ab"}), rows[2].Expected);
  EXPECT_EQ(host::Format(rows[3].Fmt, {255, 255, 7}), rows[3].Expected);
  EXPECT_EQ(host::Format(rows[4].Fmt, {}), rows[4].Expected);
  EXPECT_EQ(host::Format(rows[5].Fmt, {7}), rows[5].Expected);
  EXPECT_THROW(host::Format("%d", {}), host::EConvertError);        // missing argument
  EXPECT_THROW(host::Format("%d", {"text"}), host::EConvertError);  // wrong kind
  EXPECT_THROW(host::Format("%q", {1}), host::EConvertError);       // unknown directive
}

TEST(SysUtils, IntToStrAndCompareStr) {
  EXPECT_EQ(host::IntToStr(0), "0");
  // The lowest 32-bit value has no positive 32-bit counterpart, so negating it in that width would
  // overflow.
  EXPECT_EQ(host::IntToStr(-2147483648LL), "-2147483648");
  EXPECT_LT(host::CompareStr("", "B"), 0);
  EXPECT_LT(host::CompareStr("B", "a"), 0);
  EXPECT_LT(host::CompareStr("a", "ab"), 0);
  // As an unsigned byte E9 is 233, above z at 122; as a signed one it would be -23 and sort first.
  EXPECT_GT(host::CompareStr("\xE9", "z"), 0);  // bytes compare unsigned
  EXPECT_EQ(host::CompareStr("abc", "abc"), 0);
}

struct TCounter {
  int Calls = 0;
  int Last = 0;
  void Hit(int v) {
    ++Calls;
    Last = v;
  }
};

TEST(TMethod, BindCallCompare) {
  TCounter c;
  host::TMethod<void(int)> none;
  EXPECT_FALSE(Assigned(none));
  auto m = host::TMethod<void(int)>::Bind<&TCounter::Hit>(&c);
  EXPECT_TRUE(Assigned(m));
  m(7);
  EXPECT_EQ(c.Calls, 1);
  EXPECT_EQ(c.Last, 7);
  // Two separate binds of the same method to the same object must compare equal.
  EXPECT_EQ(m, (host::TMethod<void(int)>::Bind<&TCounter::Hit>(&c)));
  EXPECT_NE(m, none);
  static_assert(std::is_trivially_copyable_v<host::TMethod<void(int)>>);
  static_assert(sizeof(host::TMethod<void(int)>) == 2 * sizeof(void*));
}

TEST(Interfaces, CountedReferencesAndQuery) {
  auto* obj = new host::TInterfacedObject;
  {
    // The raw object starts without a reference, so the first smart pointer brings the count to 1.
    host::TInterfacePtr<host::IUnknown> a(obj);
    EXPECT_EQ(obj->RefCount(), 1);
    host::TInterfacePtr<host::IUnknown> b = a;
    EXPECT_EQ(obj->RefCount(), 2);
    void* out = nullptr;
    EXPECT_EQ(a->QueryInterface(host::IUnknown::IID, &out), host::S_OK);
    EXPECT_EQ(obj->RefCount(), 3);
    // A successful query hands out a reference of its own, which must be released by hand or the
    // count would never reach zero.
    static_cast<host::IUnknown*>(out)->_Release();
    host::TGUID other{1, 2, 3, {}};
    EXPECT_EQ(a->QueryInterface(other, &out), host::E_NOINTERFACE);
    // The earlier query left a pointer in out, so null here proves that the failed one cleared it.
    EXPECT_EQ(out, nullptr);
  }  // last release destroys the object (LeakSanitizer would report otherwise)
}

TEST(Persistent, AssignWithoutSupportRaises) {
  TBase a;
  TDerived b;
  EXPECT_THROW_MSG(a.Assign(&b), host::EConvertError, "Cannot assign a TDerived to a TBase");
  EXPECT_THROW_MSG(a.Assign(nullptr), host::EConvertError, "Cannot assign a nil to a TBase");
}

TEST(Component, OwnershipNamesAndDestruction) {
  auto* owner = new host::TComponent(nullptr);
  auto* a = new host::TComponent(owner);
  auto* b = new host::TComponent(owner);
  a->SetName("A");
  EXPECT_THROW(b->SetName("A"), host::EComponentError);
  EXPECT_THROW(b->SetName("1x"), host::EComponentError);
  EXPECT_EQ(owner->FindComponent("A"), a);
  EXPECT_EQ(a->GetOwner(), owner);
  // Once removed, b is no longer destroyed with its owner, so the test has to delete it.
  owner->RemoveComponent(b);
  EXPECT_EQ(b->Owner(), nullptr);
  delete b;
  delete owner;  // destroys a
}

}  // namespace
