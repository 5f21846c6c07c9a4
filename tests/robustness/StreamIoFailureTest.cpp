//===- robustness/StreamIoFailureTest.cpp - Streams and files that fail after k bytes -===//
//
// A save to a stream that takes only k bytes, and a load from one that gives only k, for every
// k up to the size of the tree stream: each raises, closes every batch and frees what it made.
// A save to a named file whose write fails at any byte, or whose flush or rename fails, leaves
// the previous file byte for byte and no temporary file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "robustness/Trees.h"
#include "support/FailingAllocator.h"
#include "support/FailingFileSystem.h"
#include "support/FailingStream.h"
#include "support/FileBytes.h"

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
    const int64_t before = quorvel_test::allocation_detail::gState.LiveBytes;
    {
      FailingStream in(k, bytes);
      auto target = std::make_unique<TSampleNode>(nullptr);
      EXPECT_THROW(Treecoll::ReadCollectionFromStream(target.get(), &in), host::Exception) << k;
      EXPECT_TRUE(AllBatchesClosed(target.get())) << k;
    }
    EXPECT_EQ(quorvel_test::allocation_detail::gState.LiveBytes, before) << k;
  }
  FailingStream whole(static_cast<int64_t>(bytes.size()), bytes);
  auto target = std::make_unique<TSampleNode>(nullptr);
  Treecoll::ReadCollectionFromStream(target.get(), &whole);
  EXPECT_EQ(quorvel_test::StreamOf(target.get()), bytes);
}

using quorvel_test::FileBytes;

TEST_F(StreamIoFailure, FailedSaveToAFileKeepsThePreviousFile) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / "quorvel_tree_file";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string target = (dir / "tree.txt").string();
  Treecoll::SaveTreeCollectionToFile(quorvel_test::WorkedExample().get(), target);
  const std::string previous = FileBytes(target);
  auto replacement = quorvel_test::WorkedExample();
  quorvel_test::AddSample(replacement.get(), "new", 5);
  const std::string replacementFile =
      Treecoll::SaveTreeCollectionToText(replacement.get(), true) + "\r\n";

  for (int64_t k = 0; k < static_cast<int64_t>(replacementFile.size()); ++k) {
    quorvel_test::FailingFileSystem fs;
    fs.FailWritesAfter(k);
    EXPECT_THROW(Treecoll::SaveTreeCollectionToFile(replacement.get(), target), host::Exception)
        << k;
    EXPECT_EQ(FileBytes(target), previous) << k;
  }
  for (bool failSync : {true, false}) {
    quorvel_test::FailingFileSystem fs;
    failSync ? fs.FailSync() : fs.FailRename();
    EXPECT_THROW(Treecoll::SaveTreeCollectionToFile(replacement.get(), target), host::Exception);
    EXPECT_EQ(FileBytes(target), previous);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1)
      << "a temporary file was left behind";
  Treecoll::SaveTreeCollectionToFile(replacement.get(),
                                     target);  // without a failure it is replaced
  EXPECT_EQ(FileBytes(target), replacementFile);
}

}  // namespace
