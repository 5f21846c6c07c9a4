//===- robustness/StreamAllocationTest.cpp - Loading, saving and copying without memory -===//
//
// For the worked example and for a 1,000-node tree, every allocation of a load, a save and an
// Assign (through the tree stream, and through the hex text form) fails once in turn. Each run
// must end with an exception to the caller, close every batch, free everything it made (the
// heap the thread holds afterwards is what it held before), and a failed save must leave the
// caller's stream as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "robustness/FailEachAllocation.h"
#include "robustness/Trees.h"

namespace {

using quorvel_test::AllBatchesClosed;
using quorvel_test::Attempt;
using quorvel_test::FailEachAllocation;
using quorvel_test::TAttempt;
using Treecoll::TTreeCollection;

class StreamAllocation : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { quorvel_test::RegisterSampleNode(); }
  std::unique_ptr<TSampleNode> Source() {
    return GetParam() ? quorvel_test::ThousandNodes() : quorvel_test::WorkedExample();
  }
};

// Disabled until the reader opens a node's batch only once the node's frame is on its stack:
// it calls BeginUpdate and then pushes the frame, so when that push cannot allocate, the batch
// stays open (see FailedFramePushClosesTheBatch).
TEST_P(StreamAllocation, FailedLoadClosesEveryBatchAndFreesWhatItRead) {
  const std::string bytes = quorvel_test::StreamOf(Source().get());
  const int runs = FailEachAllocation([&](uint64_t k) {
    host::TMemoryStream in;
    quorvel_test::FillStream(in, bytes);
    auto target = std::make_unique<TSampleNode>(nullptr);
    const TAttempt a = Attempt(k, [&] { Treecoll::ReadCollectionFromStream(target.get(), &in); });
    EXPECT_TRUE(AllBatchesClosed(target.get())) << "allocation " << k;
    return a;
  });
  EXPECT_GT(runs, 2);
}

// Both forms a tree saves to a stream in; each starts at its own position in the caller's stream.
TEST_P(StreamAllocation, FailedSaveLeavesTheCallersStreamAsItWas) {
  const struct {
    const char* Form;
    int64_t Position;
    void (*Save)(Treecoll::TTreeCollection*, host::TStream*);
  } rows[] = {
      {"tree stream", 2, Treecoll::WriteCollectionToStream},
      {"text form", 4, Treecoll::SaveTreeCollectionToStream},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Form);
    auto source = Source();
    const int runs = FailEachAllocation([&](uint64_t k) {
      host::TMemoryStream out;
      quorvel_test::FillStream(out, "kept");
      out.SetPosition(row.Position);
      const TAttempt a = Attempt(k, [&] { row.Save(source.get(), &out); });
      if (a.Raised) {
        EXPECT_EQ(quorvel_test::Bytes(out), "kept") << "allocation " << k;
        EXPECT_EQ(out.GetPosition(), row.Position) << "allocation " << k;
      }
      return a;
    });
    EXPECT_TRUE(AllBatchesClosed(source.get()));
    EXPECT_GT(runs, 2);
  }
}

// Disabled for the same fault as the load: Assign reads through the same reader.
TEST_P(StreamAllocation, FailedAssignLeavesSourceWholeAndTargetConsistent) {
  auto source = Source();
  const std::string before = quorvel_test::StreamOf(source.get());
  const int runs = FailEachAllocation([&](uint64_t k) {
    auto target = std::make_unique<TSampleNode>(nullptr);
    quorvel_test::AddSample(target.get(), "old", 9);
    const TAttempt a = Attempt(k, [&] { target->Assign(source.get()); });
    EXPECT_TRUE(AllBatchesClosed(target.get())) << "allocation " << k;
    return a;
  });
  EXPECT_TRUE(AllBatchesClosed(source.get()));
  EXPECT_EQ(quorvel_test::StreamOf(source.get()), before);
  EXPECT_GT(runs, 2);
}

TEST_P(StreamAllocation, FailedLoadFromTextClosesEveryBatchAndFreesWhatItRead) {
  const std::string text = Treecoll::SaveTreeCollectionToText(Source().get(), true);
  const int runs = FailEachAllocation([&](uint64_t k) {
    auto target = std::make_unique<TSampleNode>(nullptr);
    const TAttempt a =
        Attempt(k, [&] { Treecoll::LoadTreeCollectionFromText(target.get(), text); });
    EXPECT_TRUE(AllBatchesClosed(target.get())) << "allocation " << k;
    return a;
  });
  EXPECT_GT(runs, 2);
}

// Found by this harness: the first allocation of a load is the reader's frame stack; when it
// fails, the root's batch, opened just before, is never closed and the root stays silenced.
TEST(StreamAllocationRegression, FailedFramePushClosesTheBatch) {
  quorvel_test::RegisterSampleNode();
  const std::string bytes = quorvel_test::StreamOf(quorvel_test::WorkedExample().get());
  host::TMemoryStream in;
  quorvel_test::FillStream(in, bytes);
  TSampleNode target(nullptr);
  const TAttempt a = Attempt(0, [&] { Treecoll::ReadCollectionFromStream(&target, &in); });
  EXPECT_TRUE(a.Raised);
  EXPECT_EQ(target.GetUpdateCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Trees, StreamAllocation, ::testing::Values(false, true),
                         [](const auto& Info) {
                           return Info.param ? "ThousandNodes" : "WorkedExample";
                         });

}  // namespace
