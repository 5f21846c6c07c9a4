//===- fuzz/FuzzChecks.h - The checks every fuzz target makes -*- C++ -*-===//
//
// A broken promise of the library stops the run with a message, so that libFuzzer keeps the
// input as a finding.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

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

  /// Runs `Load`, a step the library may refuse with its exception: false when it does.
  template <class TLoad>
  static bool Completes(TLoad&& Load) {
    try {
      Load();
    } catch (const host::Exception&) {
      return false;
    }
    return true;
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

/// The tree stream of the tree at `Root`.
inline std::string WrittenStream(Treecoll::TTreeCollection* Root) {
  host::TMemoryStream s;
  Treecoll::WriteCollectionToStream(Root, &s);
  return s.DataString();
}

/// A memory stream that holds `Size` bytes at `Data`, positioned at its start.
inline void FillStream(host::TMemoryStream& Stream, const void* Data, std::size_t Size) {
  Stream.WriteBuffer(Data, static_cast<int64_t>(Size));
  Stream.SetPosition(0);
}

}  // namespace quorvel_fuzz
