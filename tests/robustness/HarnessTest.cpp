//===- robustness/HarnessTest.cpp - The failure harnesses fail what they say, and the host copes
//-===//
//
// The allocator, stream and file system harnesses are checked on the host pieces they will
// later be used against: a failed allocation, a short read or write and a failed file write
// each reach the caller as an exception and leave the object as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "Quorvellists.h"
#include "host/Classes.h"
#include "support/FailingAllocator.h"
#include "support/FailingFileSystem.h"
#include "support/FailingStream.h"
#include "support/FileBytes.h"

using quorvel_test::FailAllocationAt;

namespace {

TEST(FailingAllocator, FailsTheChosenAllocationOnceAndCountsEveryKind) {
  // Seen through a volatile pointer, so that an optimiser cannot drop the pairs of new and
  // delete.
  [[maybe_unused]] int* volatile seen = nullptr;
  const uint64_t before = quorvel_test::AllocationCount();
  {
    FailAllocationAt fail(1);
    int* first = new int(1);
    seen = first;
    EXPECT_THROW(seen = new int(2), std::bad_alloc);
    EXPECT_TRUE(fail.Fired());
    int* third = new int(3);  // the failure happens once
    seen = third;
    delete first;
    delete third;
  }
  void* block = std::malloc(8);  // malloc from this program's own objects is wrapped
  block = std::realloc(block, 64);
  std::free(block);
  EXPECT_EQ(quorvel_test::AllocationCount() - before, 5u);
}

TEST(FailingAllocator, HeapPeakSeesTheLargestBlockHeldAtOnce) {
  quorvel_test::HeapPeak peak;
  for (int i = 0; i < 3; ++i) {
    std::string s(10000, 'x');
    (void)s;
  }
  EXPECT_GE(peak.Bytes(), 10000);
  EXPECT_LT(peak.Bytes(), 20000);
}

// Every allocation of growing a list or a memory stream fails once; each failure raises
// std::bad_alloc and leaves the object in a state it had between two whole operations.
TEST(FailingAllocator, ListAndMemoryStreamKeepTheirContentWhenGrowthFails) {
  int failures = 0;
  for (uint64_t k = 0;; ++k) {
    Quorvellists::TQuorvelList list;
    host::TMemoryStream stream;
    bool fired = false;
    try {
      FailAllocationAt fail(k);
      for (int i = 0; i < 100; ++i) list.Add(&list);
      stream.WriteBuffer("0123456789", 10);
      stream.SetSize(5010);
      fired = fail.Fired();
    } catch (const std::bad_alloc&) {
      fired = true;
      ++failures;
      EXPECT_LE(list.Count(), list.Capacity());
      for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Get(i), &list);
      const int64_t size = stream.GetSize();
      EXPECT_TRUE(size == 0 || size == 10) << size;
      if (size == 10) {
        EXPECT_EQ(std::memcmp(stream.Memory(), "0123456789", 10), 0);
      }
    }
    if (!fired) break;
  }
  EXPECT_GT(failures, 2);
}

TEST(FailingStream, StopsAfterItsBudgetSoTheExactCountFormsRaise) {
  quorvel_test::FailingStream stream(3);
  EXPECT_THROW(stream.WriteBuffer("abcd", 4), host::EWriteError);
  EXPECT_TRUE(stream.Exhausted());
  EXPECT_EQ(stream.Bytes(), "abc");
  // Copying reads through the budget as well.
  quorvel_test::FailingStream source(2, "wxyz");
  host::TMemoryStream target;
  EXPECT_THROW(target.CopyFrom(&source, 4), host::EReadError);
  EXPECT_TRUE(source.Exhausted());
}

using quorvel_test::FileBytes;

// A save through the atomic writer that fails at any point (a write after k bytes, the flush,
// the rename) leaves the previous file byte for byte and no temporary file beside it.
TEST(FailingFileSystem, FailedAtomicWriteLeavesThePreviousFile) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "quorvel_atomic";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string target = (dir / "target").string();
  const std::string previous = "previous content\r\n";
  std::ofstream(target, std::ios::binary) << previous;
  const std::string replacement(3000, 'n');

  enum { writeFails, syncFails, renameFails };
  for (int how : {writeFails, syncFails, renameFails}) {
    for (int64_t k : {0, 1, 1000, 2999}) {
      quorvel_test::FailingFileSystem fs;
      if (how == writeFails) fs.FailWritesAfter(k);
      if (how == syncFails) fs.FailSync();
      if (how == renameFails) fs.FailRename();
      EXPECT_THROW(host::WriteFileAtomically(
                       target, [&](host::TStream& s) { s.WriteBuffer(replacement.data(), 3000); }),
                   host::Exception);
      EXPECT_TRUE(fs.Failed());
      EXPECT_EQ(FileBytes(target), previous);
      if (how != writeFails) break;
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1)
      << "a temporary file was left behind";
}

}  // namespace
