//===- tests/memory/SharedHeapTest.cpp - The block pool over a heap that keeps its pages -===//
//
// This program tells glibc, before anything is allocated, to map no large block of its own and
// to give nothing back to the system, as a benchmark harness may: the heap then keeps the
// pages of every block freed, and the pool gives its regions back to it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <string>

#include "host/system/BlockPool.h"
#include "host/system/LargeBlocks.h"
#include "stream/StreamTestSupport.h"

namespace {

using namespace streamtest;

const bool gTold = [] {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  return true;
}();

class SharedHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterNodeClasses();
    ASSERT_TRUE(gTold);
    if (!host::HeapKeepsLargeBlocks()) GTEST_SKIP() << "the heap still maps large blocks";
  }
};

// When a large tree is gone (more than 32 MiB of nodes), made by `Add` or loaded, the regions
// its nodes and small child lists took go back to the heap; while its nodes live they stay.
TEST_F(SharedHeap, RegionsOfADestroyedLargeTreeGoBack) {
  const std::size_t before = host::PoolRegionCount();
  TSampleNode source(nullptr);
  for (int i = 0; i < 400; ++i) {
    auto* inner = static_cast<TSampleNode*>(source.Add("inner", "TSampleNode"));
    for (int j = 0; j < 1000; ++j) AddSample(inner, "leaf", j);
  }
  const Bytes bytes = Save(&source);
  if (host::PoolRegionCount() == 0) GTEST_SKIP() << "built without the pool";
  source.Clear();
  EXPECT_LE(host::PoolRegionCount(), before + 1) << "nodes made by Add";

  for (int round = 0; round < 2; ++round) {
    TSampleNode loaded(nullptr);
    Load(&loaded, bytes);
    const std::size_t full = host::PoolRegionCount();
    EXPECT_GE(full, before + 4);
    loaded.GetItem(0)->GetItem(0)->Clear();
    EXPECT_EQ(host::PoolRegionCount(), full) << "one node gone";
    loaded.Clear();
    EXPECT_LE(host::PoolRegionCount(), before + 1) << "loaded nodes, round " << round;
  }
}

// A large tree destroyed beside a live one whose nodes were made in turn with its first ones: the
// regions that hold a live node stay, the others go, and the live tree stays whole and usable.
TEST_F(SharedHeap, RegionsHoldingLiveNodesStay) {
  TSampleNode kept(nullptr);
  {
    TSampleNode gone(nullptr);
    for (int i = 0; i < 400000; ++i) {
      AddSample(&gone, "gone", i);
      if (i < 12000 && i % 100 == 0) AddSample(&kept, "kept", i);
    }
    const std::size_t full = host::PoolRegionCount();
    if (full == 0) GTEST_SKIP() << "built without the pool";
    gone.Clear();
    EXPECT_LT(host::PoolRegionCount(), full);
  }
  const std::string outline = Outline(&kept);
  for (int i = 0; i < 5000; ++i) AddSample(&kept, "more", i);
  TSampleNode loaded(nullptr);
  Load(&loaded, Save(&kept));
  EXPECT_EQ(Outline(&loaded), Outline(&kept));
  kept.SetCount(120);
  EXPECT_EQ(Outline(&kept), outline);
}

}  // namespace
