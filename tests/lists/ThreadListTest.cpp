//===- tests/lists/ThreadListTest.cpp - The pointer list behind a lock ---===//
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>

#include "Quorvellists.h"

namespace {

using namespace std::chrono_literals;
using Quorvellists::TQuorvelList;
using Quorvellists::TThreadList;

// Checks a pointer list shared between threads, whose lock can be taken with LockList, a standard
// guard or Locked. The two integers serve only as distinct addresses. LockList hands out the inner
// list, and each call needs its own UnlockList before another thread can enter.
int gA, gB;

TEST(ThreadList, AddIgnoresDuplicatesAndRemoveTakesWhatIsThere) {
  TThreadList list;
  list.Add(&gA);
  list.Add(&gA);
  list.Add(&gB);
  list.Remove(&gB);
  list.Remove(&gB);
  TQuorvelList* inner = list.LockList();
  EXPECT_EQ(inner->Count(), 1);
  EXPECT_EQ(inner->Get(0), &gA);
  list.UnlockList();

  list.Clear();
  inner = list.LockList();
  EXPECT_EQ(inner->Count(), 0);
  EXPECT_EQ(inner->Capacity(), 0);
  list.UnlockList();
}

TEST(ThreadList, ReentrantLockMakesOtherThreadsWait) {
  TThreadList list;
  TQuorvelList* inner = list.LockList();
  EXPECT_EQ(list.LockList(), inner) << "the lock is re-entrant and guards the same list";
  list.Add(&gA);  // a third entry by the holding thread
  EXPECT_EQ(inner->Count(), 1);

  std::promise<void> started;
  auto other = std::async(std::launch::async, [&] {
    started.set_value();
    list.Add(&gB);
  });
  started.get_future().wait();
  EXPECT_EQ(other.wait_for(50ms), std::future_status::timeout) << "held twice";
  list.UnlockList();
  EXPECT_EQ(other.wait_for(50ms), std::future_status::timeout) << "still held once";
  EXPECT_EQ(inner->Count(), 1);
  list.UnlockList();
  ASSERT_EQ(other.wait_for(30s), std::future_status::ready) << "released: the other thread runs";
  inner = list.LockList();
  EXPECT_EQ(inner->Count(), 2);
  EXPECT_EQ(inner->Get(1), &gB);
  list.UnlockList();
}

// True when another thread finds the lock taken.
bool HeldElsewhere(TThreadList& List) {
  // Asks from a new thread, because the lock is re-entrant and try_lock on the holding thread
  // would succeed. A lock gained here is given back at once, so the check leaves the list as it
  // was.
  return std::async(std::launch::async,
                    [&List] {
                      if (!List.try_lock()) return true;
                      List.unlock();
                      return false;
                    })
      .get();
}

TEST(ThreadList, GuardsHoldTheLockForTheirScopeAndLeaveItOnEveryPath) {
  TThreadList list;
  {
    std::scoped_lock guard(list);
    EXPECT_TRUE(HeldElsewhere(list));
    list.Add(&gA);  // re-entrant under the guard
  }
  EXPECT_FALSE(HeldElsewhere(list));
  try {
    auto locked = list.Locked();
    locked->Add(&gB);
    EXPECT_TRUE(HeldElsewhere(list));
    EXPECT_EQ((*locked).Count(), 2);
    // Leaving by an exception destroys locked during unwinding, which releases the lock before the
    // check below.
    throw std::runtime_error("leaves the block");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(HeldElsewhere(list));
  std::unique_lock lock(list);
  // Locked takes the lock a second time on this thread, and the temporary gives it back at the end
  // of the statement.
  EXPECT_EQ(list.Locked()->Get(1), &gB);
}

}  // namespace
