//===- tests/lists/ThreadListTest.cpp - The pointer list behind a lock ---===//
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "Quorvellists.h"

namespace {

using namespace std::chrono_literals;
using Quorvellists::TQuorvelList;
using Quorvellists::TThreadList;

int A, B;

TEST(ThreadList, AddIgnoresDuplicatesAndRemoveTakesWhatIsThere) {
  TThreadList list;
  list.Add(&A);
  list.Add(&A);
  list.Add(&B);
  list.Remove(&B);
  list.Remove(&B);
  TQuorvelList* inner = list.LockList();
  EXPECT_EQ(inner->Count(), 1);
  EXPECT_EQ(inner->Get(0), &A);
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
  list.Add(&A);  // a third entry by the holding thread
  EXPECT_EQ(inner->Count(), 1);

  std::promise<void> started;
  auto other = std::async(std::launch::async, [&] {
    started.set_value();
    list.Add(&B);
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
  EXPECT_EQ(inner->Get(1), &B);
  list.UnlockList();
}

}  // namespace
