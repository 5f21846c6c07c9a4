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
#include <string>

#include "robustness/FailEachAllocation.h"
#include "robustness/Trees.h"
#include "support/FileBytes.h"

namespace {

using quorvel_test::AllBatchesClosed;
using quorvel_test::Attempt;
using quorvel_test::FailEachAllocation;
using quorvel_test::TAttempt;
using Treecoll::TRootCollection;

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
    const int runs = FailEachAllocation([&](uint64_t k) {
      TRootCollection component(nullptr);
      const TAttempt a = Attempt(k, [&] { Load(component); });
      EXPECT_TRUE(AllBatchesClosed(component.Collection())) << "allocation " << k;
      return a;
    });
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
  // Not FailEachAllocation: its first run saves, and would replace the file to compare with.
  int runs = 0;
  for (uint64_t k = 0;; ++k, ++runs) {
    const TAttempt a = Attempt(k, [&] { component.SaveToFile(FFile); });
    if (!a.Fired) break;
    EXPECT_TRUE(a.Raised) << "allocation " << k << " failed, yet the save reported success";
    EXPECT_EQ(FileBytes(FFile), previous) << "allocation " << k;
  }
  EXPECT_GT(runs, 2);
}

}  // namespace
