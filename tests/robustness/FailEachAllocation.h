//===- robustness/FailEachAllocation.h - Each allocation of a call failing in turn -*- C++ -*-===//
//
// The loop of the failure harnesses: a call is made again and again, its k-th allocation failing
// in run k, until it no longer reaches a k-th allocation. Every run that failed must end with an
// exception to the caller and give back all the heap it took.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>

#include "host/System.h"
#include "support/FailingAllocator.h"

namespace quorvel_test {

/// What happened to one call whose k-th allocation failed.
struct TAttempt {
  bool Fired = false;   // the call reached its k-th allocation
  bool Raised = false;  // and an exception reached the caller
};

/// Calls `Call` with its `K`-th allocation failing.
template <class F>
TAttempt Attempt(uint64_t K, F&& Call) {
  TAttempt a;
  try {
    FailAllocationAt fail(K);
    Call();
    a.Fired = fail.Fired();
  } catch (const std::bad_alloc&) {
    a.Fired = a.Raised = true;
  } catch (const host::Exception&) {
    a.Fired = a.Raised = true;
  }
  return a;
}

/// Runs `Run(k)` for k = 0, 1, ... until its call no longer reaches a k-th allocation. `Run`
/// builds what it works on, makes its call through `Attempt`, checks and destroys everything,
/// so that the heap the thread holds is the same before and after. Returns the failed runs.
inline int FailEachAllocation(const std::function<TAttempt(uint64_t)>& Run) {
  Run(UINT64_MAX);  // first-use caches (class property lists and the like) are not leaks
  for (uint64_t k = 0;; ++k) {
    const int64_t before = allocation_detail::gState.LiveBytes;
    const TAttempt a = Run(k);
    EXPECT_EQ(allocation_detail::gState.LiveBytes, before) << "allocation " << k << " leaked";
    if (!a.Fired) return static_cast<int>(k);
    EXPECT_TRUE(a.Raised) << "allocation " << k << " failed, yet the call reported success";
  }
}

}  // namespace quorvel_test
