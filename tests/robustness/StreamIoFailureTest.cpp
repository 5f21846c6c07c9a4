//===- robustness/StreamIoFailureTest.cpp - Streams and files that fail after k bytes -===//
//
// A save to a stream that takes only k bytes, and a load from one that gives only k, for every
// k up to the size of the tree stream: each raises, closes every batch and frees what it made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "robustness/Trees.h"
#include "support/FailingAllocator.h"
#include "support/FailingStream.h"

namespace {

using quorvel_test::AllBatchesClosed;
using quorvel_test::FailingStream;

class StreamIoFailure : public ::testing::Test {
 protected:
  void SetUp() override { quorvel_test::RegisterSampleNode(); }
};

TEST_F(StreamIoFailure, SaveToAStreamThatFillsUpRaisesAtEveryByte) {
  auto source = quorvel_test::WorkedExample();
  const std::string bytes = quorvel_test::StreamOf(source.get());
  for (int64_t k = 0; k <= static_cast<int64_t>(bytes.size()); ++k) {
    FailingStream out(k);
    if (k < static_cast<int64_t>(bytes.size())) {
      EXPECT_THROW(Treecoll::WriteCollectionToStream(source.get(), &out), host::EWriteError) << k;
    } else {
      Treecoll::WriteCollectionToStream(source.get(), &out);
      EXPECT_EQ(out.Bytes(), bytes);
    }
  }
  EXPECT_TRUE(AllBatchesClosed(source.get()));
}

TEST_F(StreamIoFailure, LoadFromAStreamThatBreaksOffRaisesAtEveryByte) {
  const std::string bytes = quorvel_test::StreamOf(quorvel_test::ThousandNodes().get());
  // Every k of a short stream, then every 97th of the long one.
  for (int64_t k = 0; k <= static_cast<int64_t>(bytes.size()); k += k < 400 ? 1 : 97) {
    const int64_t before = quorvel_test::allocation_detail::state.liveBytes;
    {
      FailingStream in(k, bytes);
      auto target = std::make_unique<TSampleNode>(nullptr);
      EXPECT_THROW(Treecoll::ReadCollectionFromStream(target.get(), &in), host::Exception) << k;
      EXPECT_TRUE(AllBatchesClosed(target.get())) << k;
    }
    EXPECT_EQ(quorvel_test::allocation_detail::state.liveBytes, before) << k;
  }
  FailingStream whole(static_cast<int64_t>(bytes.size()), bytes);
  auto target = std::make_unique<TSampleNode>(nullptr);
  Treecoll::ReadCollectionFromStream(target.get(), &whole);
  EXPECT_EQ(quorvel_test::StreamOf(target.get()), bytes);
}

}  // namespace
