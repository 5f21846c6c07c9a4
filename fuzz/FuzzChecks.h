//===- fuzz/FuzzChecks.h - The checks every fuzz target makes -*- C++ -*-===//
//
// A broken promise of the library stops the run with a message, so that libFuzzer keeps the
// input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "Treecoll.h"
#include "host/Classes.h"

namespace quorvel_fuzz {

/// The checks of one target; every finding is told under the target's name.
class TTarget {
 public:
  explicit constexpr TTarget(const char* Name) : FName(Name) {}

  [[noreturn]] void Fail(const char* What) const {
    std::fprintf(stderr, "%s: %s\n", FName, What);
    std::abort();
  }

  void Check(bool Condition, const char* What) const {
    if (!Condition) Fail(What);
  }

  /// Runs `Step`, which the library promises to carry out here: a raise is a finding, shown
  /// with its message and `What`.
  template <class TStep>
  void ExpectSucceeds(const char* What, TStep&& Step) const {
    try {
      Step();
    } catch (const host::Exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      Fail(What);
    }
  }

  /// Every node of the tree at `Root`, and below it, has its batches closed.
  void ExpectBatchesClosed(Treecoll::TTreeCollection* Root) const {
    for (Treecoll::TTreeCollection* n = Root; n != nullptr; n = n->GetNext()) {
      if (n->GetUpdateCount() != 0) Fail("a batch was left open");
    }
  }

 private:
  const char* FName;
};

}  // namespace quorvel_fuzz
