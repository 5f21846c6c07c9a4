//===- tests/stress/ListStressTest.cpp - Thread list and interface list under contention -===//
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Quorvellists.h"
#include "StressSupport.h"

namespace {

using host::IUnknown;
using host::TInterfacedObject;
using host::TInterfacePtr;
using Quorvellists::IInterfaceList;
using Quorvellists::TInterfaceList;
using Quorvellists::TQuorvelList;
using Quorvellists::TThreadList;
using stress::kThreads;
using stress::RunTogether;

// Works one thread list and one interface list from kThreads threads at once, then checks exact
// totals after the threads have joined. The adds and removes are chosen so that their net effect
// is the same in any interleaving, which lets the expected counts be computed in advance.
constexpr int kOwn = 400;    // entries each thread adds for itself
constexpr int kShared = 64;  // entries every thread adds

TEST(Stress, ThreadListKeepsEachEntryOnce) {
  static std::array<char, kThreads * kOwn> own;
  static std::array<char, kShared> shared;
  TThreadList list;
  RunTogether([&](int t) {
    for (int i = 0; i < kOwn; ++i) {
      list.Add(&own[static_cast<size_t>(t * kOwn + i)]);
      list.Add(&shared[static_cast<size_t>(i % kShared)]);
      // Each odd i drops the entry added one step before, so a thread keeps 200 of its 400 own
      // entries.
      if (i % 2 == 1) list.Remove(&own[static_cast<size_t>(t * kOwn + i - 1)]);
      if (i % 50 == 0) {
        // A lookup and an append as one step, with a re-entrant call inside.
        TQuorvelList* inner = list.LockList();
        void* probe = &shared[static_cast<size_t>(t)];
        if (inner->IndexOf(probe) < 0) inner->Add(probe);
        list.Add(probe);
        list.UnlockList();
      }
    }
  });

  TQuorvelList* inner = list.LockList();
  std::vector<void*> entries(inner->List(), inner->List() + inner->Count());
  list.UnlockList();
  // 8 * 400 / 2 + 64 = 1664, provided that repeated adds of a shared entry leave just one.
  EXPECT_EQ(entries.size(), static_cast<size_t>(kThreads * kOwn / 2 + kShared));
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end()) << "a duplicate";
}

TEST(Stress, InterfaceListCountsStayExact) {
  constexpr int kRounds = 300;
  std::array<TInterfacedObject*, kThreads> own{};
  std::vector<TInterfacePtr<IUnknown>> keep;
  // The reference in keep lets RefCount be read through the raw pointer after the list has let go.
  for (auto*& object : own) keep.emplace_back(object = new TInterfacedObject);
  auto* sharedObject = new TInterfacedObject;
  TInterfacePtr<IUnknown> keepShared(sharedObject);
  TInterfacePtr<IInterfaceList> list = TInterfaceList::Create();

  RunTogether([&](int t) {
    IUnknown* mine = own[static_cast<size_t>(t)];
    for (int i = 0; i < kRounds; ++i) {
      list->Add(mine);
      list->Add(sharedObject);
      {
        list->Lock();  // several operations as one step
        // At least 0, since this thread's own entry is still in the list; the lock keeps the index
        // valid up to Put.
        const int32_t last = list->GetCount() - 1;
        TInterfacePtr<IUnknown> got = list->Get(last);
        list->Put(last, got.get());
        list->Unlock();
      }
      // Each thread removes the shared object once per add, so an occurrence is left to find.
      EXPECT_GE(list->Remove(sharedObject), 0);
      if (i % 2 == 1) list->Remove(mine);
    }
  });

  EXPECT_EQ(list->GetCount(), kThreads * kRounds / 2);
  EXPECT_EQ(sharedObject->RefCount(), 1) << "every shared reference was given back";
  // One reference from keep plus 150 remaining entries gives 151.
  for (auto* object : own) EXPECT_EQ(object->RefCount(), 1 + kRounds / 2);
  list = nullptr;
  for (auto* object : own) EXPECT_EQ(object->RefCount(), 1);
}

}  // namespace
