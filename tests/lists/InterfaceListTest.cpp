//===- tests/lists/InterfaceListTest.cpp - The list of counted interfaces -===//
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>

#include "Quorvellists.h"
#include "support/ExpectThrowMsg.h"

namespace {

using namespace std::chrono_literals;
using host::IUnknown;
using host::TInterfacedObject;
using host::TInterfacePtr;
using Quorvellists::EListError;
using Quorvellists::IInterfaceList;
using Quorvellists::TInterfaceList;

// Checks a list that keeps one counted reference per entry and guards itself with a re-entrant
// lock. THeld starts a test with A and B at count 2 each, one reference kept by the test and one
// by the list, so a missing or an extra release shows up as a wrong number. Whether the lock is
// free is asked from a second thread, because the holding thread can enter it again. TNamed adds
// an interface of its own for the typed lookup.
TInterfacePtr<IInterfaceList> NewList() {
  return TInterfaceList::Create();
}

// Two objects held by the test (count 1 each) and a list that already holds a and b.
struct THeld {
  // Declaration order matters: KeepA and KeepB are initialised from A and B, so the raw pointers
  // come first. Destruction runs backwards, so the list lets go before the keepers drop the last
  // references.
  TInterfacedObject* A = new TInterfacedObject;
  TInterfacedObject* B = new TInterfacedObject;
  // Keeps the object alive after the list has dropped it, so that RefCount can still be read
  // through A.
  TInterfacePtr<IUnknown> KeepA{A};
  TInterfacePtr<IUnknown> KeepB{B};
  TInterfacePtr<IInterfaceList> List = NewList();
  THeld() {
    List->Add(A);
    List->Add(B);
  }
};

TEST(InterfaceList, AddTakesOneReferenceEach) {
  THeld h;
  EXPECT_EQ(h.List->Add(h.A), 2);
  // The keeper and the two entries make three references.
  EXPECT_EQ(h.A->RefCount(), 3);
  EXPECT_EQ(h.B->RefCount(), 2);
  EXPECT_EQ(h.List->Add(nullptr), 3) << "nil is stored as a nil entry";
  EXPECT_EQ(h.List->GetCount(), 4);
  EXPECT_FALSE(h.List->Get(3));
}

TEST(InterfaceList, EveryDropGivesItsReferenceBack) {
  const struct {
    const char* Name;
    std::function<void(THeld&)> Op;
    // Each row starts from 2, 2 and two entries. Putting B over entry 0 releases A, 2 to 1, and
    // counts B once more, 2 to 3. An Entries value of -1 marks the row that destroys the list,
    // where GetCount would go through a null pointer.
    int32_t CountA, CountB, Entries;
  } rows[] = {
      {"Put over the same reference", [](THeld& h) { h.List->Put(0, h.A); }, 2, 2, 2},
      {"Put of another reference", [](THeld& h) { h.List->Put(0, h.B); }, 1, 3, 2},
      {"Put of nil", [](THeld& h) { h.List->Put(1, nullptr); }, 2, 1, 2},
      {"Remove", [](THeld& h) { EXPECT_EQ(h.List->Remove(h.A), 0); }, 1, 2, 1},
      {"Delete", [](THeld& h) { h.List->Delete(1); }, 2, 1, 1},
      {"Clear", [](THeld& h) { h.List->Clear(); }, 1, 1, 0},
      {"SetCount smaller", [](THeld& h) { h.List->SetCount(1); }, 2, 1, 1},
      {"SetCount larger", [](THeld& h) { h.List->SetCount(4); }, 2, 2, 4},
      {"Insert", [](THeld& h) { h.List->Insert(1, h.B); }, 2, 3, 3},
      {"Exchange", [](THeld& h) { h.List->Exchange(0, 1); }, 2, 2, 2},
      {"Get held by the caller",
       [](THeld& h) {
         auto got = h.List->Get(0);
         EXPECT_EQ(got.get(), h.A);
         // The third reference belongs to got and goes when the lambda returns, which is why the
         // row still expects 2.
         EXPECT_EQ(h.A->RefCount(), 3);
       },
       2, 2, 2},
      {"destruction of the list", [](THeld& h) { h.List = nullptr; }, 1, 1, -1},
  };
  for (const auto& row : rows) {
    THeld h;
    row.Op(h);
    EXPECT_EQ(h.A->RefCount(), row.CountA) << row.Name;
    EXPECT_EQ(h.B->RefCount(), row.CountB) << row.Name;
    if (row.Entries >= 0) {
      EXPECT_EQ(h.List->GetCount(), row.Entries) << row.Name;
    }
  }
}

TEST(InterfaceList, BadIndexesRaiseAndLeaveTheListAndLockAlone) {
  const struct {
    const char* Name;
    // Insert takes an index equal to the count, so with two entries its first bad index is 3,
    // while for the others it is 2.
    std::function<void(IInterfaceList&)> Op;
    const char* Message;
  } rows[] = {
      {"Get at count", [](auto& l) { l.Get(2); }, "List index out of bounds (2)"},
      {"Get at -1", [](auto& l) { l.Get(-1); }, "List index out of bounds (-1)"},
      {"Put at count", [](auto& l) { l.Put(2, nullptr); }, "List index out of bounds (2)"},
      {"Delete at count", [](auto& l) { l.Delete(2); }, "List index out of bounds (2)"},
      {"Insert past count", [](auto& l) { l.Insert(3, nullptr); }, "List index out of bounds (3)"},
      {"Insert at -1", [](auto& l) { l.Insert(-1, nullptr); }, "List index out of bounds (-1)"},
  };
  for (const auto& row : rows) {
    THeld h;
    EXPECT_THROW_MSG(row.Op(*h.List), EListError, row.Message);
    EXPECT_EQ(h.List->GetCount(), 2) << row.Name;
    EXPECT_EQ(h.A->RefCount(), 2) << row.Name;
    EXPECT_EQ(h.B->RefCount(), 2) << row.Name;
    // The lock is re-entrant, so this thread would not notice one left held by the exception;
    // another thread would block.
    auto other = std::async(std::launch::async, [&] { return h.List->GetCount(); });
    ASSERT_EQ(other.wait_for(30s), std::future_status::ready) << row.Name << ": lock left";
    EXPECT_EQ(other.get(), 2);
  }

  auto empty = NewList();
  EXPECT_THROW_MSG(empty->First(), EListError, "List index out of bounds (0)");
  // The index in the message is the count less one, which is -1 for an empty list.
  EXPECT_THROW_MSG(empty->Last(), EListError, "List index out of bounds (-1)");
  // Unlike the calls above, Exchange does not raise for indexes outside the list.
  empty->Exchange(0, 1);  // nothing to report
  EXPECT_EQ(empty->GetCount(), 0);
}

TEST(InterfaceList, FirstLastAndInsertAtCount) {
  THeld h;
  // Index 2 equals the count, so this appends and gives a, b, a.
  h.List->Insert(2, h.A);
  EXPECT_EQ(h.List->First().get(), h.A);
  EXPECT_EQ(h.List->Last().get(), h.A);
  EXPECT_EQ(h.List->Get(1).get(), h.B);
}

TEST(InterfaceList, RemoveAndIndexOfCompareTheReferenceItself) {
  THeld h;
  h.List->Add(h.B);  // a, b, b
  // Remove answers the index the entry had and takes only the first match, so one b stays at index
  // 1.
  EXPECT_EQ(h.List->Remove(h.B), 1);
  EXPECT_EQ(h.List->IndexOf(h.B), 1);
  EXPECT_EQ(h.B->RefCount(), 2);
  EXPECT_EQ(h.List->Remove(h.B), 1);
  EXPECT_EQ(h.List->Remove(h.B), -1);

  // A TInterfaceList has two different IUnknown references: its own and its IInterfaceList.
  const TInterfacePtr<TInterfaceList> keep = TInterfaceList::Create();
  // The class reaches IUnknown through two bases, so the object has two IUnknown parts at
  // different addresses. The list compares the stored pointer as it is and does not ask whether
  // both belong to one object.
  IUnknown* asObject = static_cast<TInterfacedObject*>(keep.get());
  IUnknown* asList = static_cast<IInterfaceList*>(keep.get());
  h.List->Add(asObject);
  EXPECT_EQ(h.List->IndexOf(asObject), 1);
  EXPECT_EQ(h.List->IndexOf(asList), -1);
}

TEST(InterfaceList, AnswersItsInterfaces) {
  auto list = NewList();
  void* obj = nullptr;
  ASSERT_EQ(list->QueryInterface(IInterfaceList::IID, &obj), host::S_OK);
  EXPECT_EQ(obj, list.get());
  // The void pointer holds the address of the interface that was asked for, so it must be cast to
  // that type before the reference is given back.
  static_cast<IInterfaceList*>(obj)->_Release();
  ASSERT_EQ(list->QueryInterface(IUnknown::IID, &obj), host::S_OK);
  static_cast<IUnknown*>(obj)->_Release();
  const host::TGUID other{1, 2, 3, {4}};
  EXPECT_EQ(list->QueryInterface(other, &obj), host::E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);

  constexpr host::TGUID kExpected{
      0x285DEA8A, 0xB865, 0x11D1, {0xAA, 0xA7, 0x00, 0xC0, 0x4F, 0xB1, 0x7A, 0x72}};
  EXPECT_EQ(IInterfaceList::IID, kExpected);
}

TEST(InterfaceList, CountCapacityAndExpandReportTheInnerList) {
  const TInterfacePtr<TInterfaceList> list = TInterfaceList::Create();
  TInterfaceList* object = list.get();
  EXPECT_EQ(list->GetCapacity(), 0);
  // Expanding the empty list grows it from 0 to 16 and returns the list itself.
  EXPECT_EQ(object->Expand(), object);
  EXPECT_EQ(list->GetCapacity(), 16);
  list->SetCapacity(40);
  list->SetCount(3);
  EXPECT_EQ(list->GetCapacity(), 40);
  EXPECT_EQ(list->GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(list->Get(i));
}

TEST(InterfaceList, LockJoinsOperationsIntoOneStep) {
  THeld h;
  h.List->Lock();
  h.List->Delete(0);  // re-enters the lock held by this thread
  // Signals that the thread is running, so the timeout below means that it waits for the lock and
  // not that it has yet to start.
  std::promise<void> started;
  auto other = std::async(std::launch::async, [&] {
    started.set_value();
    return h.List->Add(h.A);
  });
  started.get_future().wait();
  EXPECT_EQ(other.wait_for(50ms), std::future_status::timeout);
  h.List->Add(h.B);
  h.List->Unlock();
  ASSERT_EQ(other.wait_for(30s), std::future_status::ready);
  // Two entries less the deleted one leave one, our Add takes index 1, and the waiting Add gets
  // index 2.
  EXPECT_EQ(other.get(), 2) << "the other thread's Add came after both of ours";
  EXPECT_EQ(h.B->RefCount(), 3);
}

TEST(InterfaceList, AStandardGuardJoinsOperationsAsLockDoes) {
  THeld h;
  // Declared outside the block because a future from std::async waits for its thread when
  // destroyed. Inside, it would be destroyed before the guard and wait for an Add that the guard
  // still blocks.
  std::future<int32_t> other;
  {
    std::scoped_lock guard(*h.List);
    other = std::async(std::launch::async, [&h] { return h.List->Add(h.A); });
    EXPECT_EQ(other.wait_for(50ms), std::future_status::timeout);
    h.List->Add(h.B);
  }
  ASSERT_EQ(other.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(other.get(), 3);
}

// An interface of our own and an object that answers it.
class INamed : public IUnknown {
 public:
  static constexpr host::TGUID IID{0x1234, 0x5678, 0x9ABC, {1, 2, 3, 4, 5, 6, 7, 8}};
  virtual std::string Name() = 0;

 protected:
  // Protected and not virtual, so nobody can delete through an INamed pointer; the count ends the
  // object's life.
  ~INamed() = default;
};

// Both bases declare the IUnknown methods, so the overrides send both to TInterfacedObject. A
// reference taken through INamed then moves the same count as one taken through the object.
class TNamed : public TInterfacedObject, public INamed {
 public:
  int32_t QueryInterface(const host::TGUID& IID, void** Obj) override {
    return TInterfacedObject::QueryInterface(IID, Obj);
  }
  int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  int32_t _Release() override { return TInterfacedObject::_Release(); }
  std::string Name() override { return "named"; }

 protected:
  // The cast gives the address of the INamed part, which differs from that of the
  // TInterfacedObject part. Any other id goes on to the base.
  bool GetInterface(const host::TGUID& IID, void** Obj) override {
    if (IID != INamed::IID) return TInterfacedObject::GetInterface(IID, Obj);
    *Obj = static_cast<INamed*>(this);
    return true;
  }
};

TEST(InterfaceList, TypedGetAnswersTheInterfaceOrNil) {
  THeld h;
  auto* named = new TNamed;
  // A direct conversion from TNamed to IUnknown would be ambiguous, so the cast names the base to
  // go through.
  TInterfacePtr<IUnknown> keep(static_cast<TInterfacedObject*>(named));
  h.List->Add(static_cast<TInterfacedObject*>(named));
  h.List->Add(nullptr);
  TInterfacePtr<INamed> got = h.List->Get<INamed>(2);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Name(), "named");
  EXPECT_EQ(named->RefCount(), 3);  // the test, the list and `got`
  EXPECT_FALSE(h.List->Get<INamed>(0)) << "an entry without that interface";
  EXPECT_FALSE(h.List->Get<INamed>(3)) << "a nil entry";
  // A missing interface and a nil entry answer nil, but an index outside the list still raises.
  EXPECT_THROW(h.List->Get<INamed>(4), EListError);
  got = nullptr;
  EXPECT_EQ(named->RefCount(), 2);
}

TEST(InterfaceList, TheFactoryGivesTheFirstReference) {
  static_assert(!std::is_default_constructible_v<TInterfaceList>,
                "made only by Create, never on the stack");
  TInterfacePtr<TInterfaceList> object = TInterfaceList::Create();
  EXPECT_EQ(object->RefCount(), 1);
  // Converting to the interface pointer adds a reference to the same object and does not take over
  // the first one.
  TInterfacePtr<IInterfaceList> asList = object;  // one more reference, the same object
  EXPECT_EQ(object->RefCount(), 2);
  EXPECT_EQ(asList.get(), static_cast<IInterfaceList*>(object.get()));
}

}  // namespace
