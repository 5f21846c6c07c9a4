//===- fuzz/FuzzChecks.h - What the tree targets check after every input -*- C++ -*-===//
//
// A broken promise of the library stops the run with a message, so that libFuzzer keeps the
// input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "Treecoll.h"

namespace quorvel_fuzz {

[[noreturn]] inline void Fail(const char* Target, const char* What) {
  std::fprintf(stderr, "%s: %s\n", Target, What);
  std::abort();
}

/// Every node of the tree at `Root`, and below it, has its batches closed.
inline void ExpectBatchesClosed(const char* Target, Treecoll::TTreeCollection* Root) {
  for (Treecoll::TTreeCollection* n = Root; n != nullptr; n = n->GetNext()) {
    if (n->GetUpdateCount() != 0) Fail(Target, "a batch was left open");
  }
}

}  // namespace quorvel_fuzz
