//===- robustness/FormAllocationTest.cpp - Loading and saving form files when memory runs out -===//
//
// A form file holding a TRootCollection with the worked example's tree (as the host's binary
// component format, and as its text form) is loaded with each of its allocations failing in
// turn, and saved the same way. Each run must end with an exception to the caller, leave every
// batch of the tree closed and free everything it made; a failed save leaves the previous file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "robustness/Trees.h"
#include "support/FailingAllocator.h"
#include "support/FileBytes.h"

namespace {

using quorvel_test::AllBatchesClosed;
using Treecoll::TRootCollection;

/// Calls `Call` with its `K`-th allocation failing; true when that allocation was reached, in
/// which case the call must have raised.
template <class F>
bool FailAt(uint64_t K, F Call) {
  bool fired = false;
  bool raised = false;
  try {
    quorvel_test::FailAllocationAt fail(K);
    Call();
    fired = fail.Fired();
  } catch (const std::bad_alloc&) {
    fired = raised = true;
  } catch (const host::Exception&) {
    fired = raised = true;
  }
  EXPECT_EQ(fired, raised) << "allocation " << K << " failed, yet the call reported success";
  return fired;
}

using quorvel_test::FileBytes;

class FormAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    quorvel_test::RegisterSampleNode();
    host::RegisterClass(TRootCollection::StaticClass());
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "quorvel_form";
    std::filesystem::create_directories(dir);
    FFile = (dir / "form.bin").string();
    TRootCollection component(nullptr);
    quorvel_test::AddWorkedExampleChildren(component.Collection());
    component.SaveToFile(FFile);
    FText = Treecoll::SaveComponentToText(&component);
    // One load of each form first, so that the type information the readers cache on first use
    // is not counted as a leak of the run that happens to build it.
    TRootCollection warm(nullptr);
    warm.LoadFromFile(FFile);
    Treecoll::LoadComponentFromText(FText, &warm);
  }
  /// Fails each allocation of `Load` into a fresh component in turn: every failed load closes
  /// its batches and, with the component, frees all it allocated.
  template <class TLoad>
  static void ExpectFailedLoadsCleanUp(TLoad&& Load) {
    int runs = 0;
    for (uint64_t k = 0;; ++k, ++runs) {
      const int64_t before = quorvel_test::allocation_detail::gState.LiveBytes;
      bool fired;
      {
        TRootCollection component(nullptr);
        fired = FailAt(k, [&] { Load(component); });
        EXPECT_TRUE(AllBatchesClosed(component.Collection())) << "allocation " << k;
      }
      EXPECT_EQ(quorvel_test::allocation_detail::gState.LiveBytes, before)
          << "allocation " << k << " leaked";
      if (!fired) break;
    }
    EXPECT_GT(runs, 3);
  }

  std::string FFile;
  std::string FText;
};

TEST_F(FormAllocation, FailedLoadOfAFormFileClosesEveryBatchAndFreesWhatItRead) {
  ExpectFailedLoadsCleanUp([&](TRootCollection& Component) { Component.LoadFromFile(FFile); });
}

TEST_F(FormAllocation, FailedLoadOfTheTextFormClosesEveryBatchAndFreesWhatItRead) {
  ExpectFailedLoadsCleanUp(
      [&](TRootCollection& Component) { Treecoll::LoadComponentFromText(FText, &Component); });
}

TEST_F(FormAllocation, FailedSaveOfAFormFileKeepsThePreviousFile) {
  const std::string previous = FileBytes(FFile);
  TRootCollection component(nullptr);
  quorvel_test::AddThousandNodes(component.Collection());
  int runs = 0;
  for (uint64_t k = 0; FailAt(k, [&] { component.SaveToFile(FFile); }); ++k, ++runs) {
    EXPECT_EQ(FileBytes(FFile), previous) << "allocation " << k;
  }
  EXPECT_GT(runs, 2);
}

}  // namespace
