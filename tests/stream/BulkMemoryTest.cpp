//===- tests/stream/BulkMemoryTest.cpp - Saving in place and the storage of loaded nodes -===//
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "StreamTestSupport.h"
#include "host/system/BlockPool.h"
#include "host/system/LargeBlocks.h"

namespace {

using namespace streamtest;
using Treecoll::TTreeCollection;

// A sample node whose weight cannot be read once `Poisoned` is set.
class TPoisonNode : public TSampleNode {
  QUORVEL_CLASS(TPoisonNode, TSampleNode)
 public:
  using TSampleNode::TSampleNode;
  bool Poisoned = false;
  int32_t GetLoad() const {
    if (Poisoned) throw std::runtime_error("unreadable");
    return 0;
  }
  void SetLoad(int32_t) {}
  static void Published(host::TPublisher<TPoisonNode>& p) {
    p.Property("Load", &TPoisonNode::GetLoad, &TPoisonNode::SetLoad);
  }
};

// Node classes of three sizes: pooled small, pooled large, and too large for the pool.
template <std::size_t N>
class TPaddedNode : public TSampleNode {
 public:
  using TSampleNode::TSampleNode;
  std::array<char, N> Pad{};
};
class TMidNode : public TPaddedNode<600> {
  QUORVEL_CLASS(TMidNode, TPaddedNode<600>)
 public:
  using TPaddedNode::TPaddedNode;
};
class THugeNode : public TPaddedNode<4000> {
  QUORVEL_CLASS(THugeNode, TPaddedNode<4000>)
 public:
  using TPaddedNode::TPaddedNode;
};

// A node class that needs 16-byte alignment (a sample node itself needs 8).
class TExtendedNode : public TSampleNode {
  QUORVEL_CLASS(TExtendedNode, TSampleNode)
 public:
  using TSampleNode::TSampleNode;
  long double Precise = 0;
};

// A node class aligned above what `operator new` gives by itself.
class TCacheLineNode : public TSampleNode {
  QUORVEL_CLASS(TCacheLineNode, TSampleNode)
 public:
  using TSampleNode::TSampleNode;
  alignas(64) char Line[64] = {};
};

class BulkMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterNodeClasses();
    host::RegisterClass(TMidNode::StaticClass());
    host::RegisterClass(THugeNode::StaticClass());
    host::RegisterClass(TExtendedNode::StaticClass());
    host::RegisterClass(TCacheLineNode::StaticClass());
  }
};

// A save that fails after the stream's room was grown leaves its bytes and position as they
// were, and a later save there writes exactly its own bytes.
TEST_F(BulkMemory, FailedSaveIntoMemoryStreamLeavesNoTrace) {
  TSampleNode bad(nullptr);
  for (int i = 0; i < 5000; ++i) AddSample(&bad, "node " + std::to_string(i), i);
  bad.Add("", "TTreeCollection");
  auto* poison = new TPoisonNode(&bad);
  poison->Poisoned = true;
  TSampleNode good(nullptr);
  for (int i = 0; i < 5000; ++i) AddSample(&good, "other " + std::to_string(i), -i);

  host::TMemoryStream stream;
  Fill(stream, Hex("AA BB CC"));
  stream.SetPosition(3);
  EXPECT_THROW(Treecoll::WriteCollectionToStream(&bad, &stream), Treecoll::ETreeCollectionError);
  EXPECT_EQ(Contents(stream), Hex("AA BB CC"));
  EXPECT_EQ(stream.GetPosition(), 3);
  Treecoll::WriteCollectionToStream(&good, &stream);
  EXPECT_EQ(Contents(stream), Concat({Hex("AA BB CC"), Save(&good)}));
  // Past the end, the gap is zeros, as for any write there.
  stream.SetPosition(stream.GetSize() + 2);
  Treecoll::WriteCollectionToStream(&good, &stream);
  EXPECT_EQ(Contents(stream), Concat({Hex("AA BB CC"), Save(&good), Hex("00 00"), Save(&good)}));
}

// Loaded nodes may die on another thread, mix with nodes made by `Add`, and come in several
// sizes; their storage is reused for the next loads.
TEST_F(BulkMemory, LoadedNodesLiveAndDieAnywhere) {
  TSampleNode source(nullptr);
  for (int i = 0; i < 300; ++i) {
    auto* mid = static_cast<TSampleNode*>(source.Add("mid " + std::to_string(i), "TMidNode"));
    AddSample(mid, "leaf", i);
    if (i % 50 == 0) mid->Add("huge", "THugeNode");
  }
  const Bytes bytes = Save(&source);
  const std::string outline = Outline(&source);

  auto loaded = std::make_unique<TSampleNode>(nullptr);
  std::thread([&] { Load(loaded.get(), bytes); }).join();  // its free lists go to the others
  EXPECT_EQ(Outline(loaded.get()), outline);
  loaded->GetItem(3)->Add("made by Add", "TMidNode");
  loaded->DeleteItem(loaded->GetItem(0));
  loaded.reset();

  for (int round = 0; round < 3; ++round) {
    TSampleNode again(nullptr);
    Load(&again, bytes);
    EXPECT_EQ(Outline(&again), outline);
    std::thread([&] { again.Clear(); }).join();
  }
}

// Where the heap hands large blocks to the system (glibc as a program finds it), the regions
// of a destroyed large tree stay in the pool for the next tree, which takes no new ones.
TEST_F(BulkMemory, RegionsStayWhereTheHeapWouldGiveThemAway) {
  if (host::HeapKeepsLargeBlocks()) GTEST_SKIP() << "the heap keeps large blocks";
  TSampleNode source(nullptr);
  for (int i = 0; i < 400000; ++i) AddSample(&source, "leaf", i);
  const Bytes bytes = Save(&source);
  source.Clear();
  const std::size_t kept = host::PoolRegionCount();
  TSampleNode loaded(nullptr);
  Load(&loaded, bytes);
  EXPECT_EQ(host::PoolRegionCount(), kept);
}

// A heap that maps large blocks is found to, even while it holds a free chunk larger than its
// threshold, as a program has after it dropped a large structure of small blocks.
TEST_F(BulkMemory, HeapWithALargeFreeChunkIsFoundToMapLargeBlocks) {
  if (host::HeapKeepsLargeBlocks()) GTEST_SKIP() << "the heap keeps large blocks";
  // 48 MiB of blocks below the threshold, freed under a live one: one free chunk.
  std::vector<std::unique_ptr<char[]>> pieces;
  pieces.reserve(768);  // nothing else between them
  for (int i = 0; i < 768; ++i) pieces.emplace_back(new char[64 << 10]);
  const auto pin = std::make_unique<char[]>(64 << 10);
  pieces.clear();
  EXPECT_FALSE(host::ProbeHeapKeepsLargeBlocks());
}

// Nodes of classes of different sizes and alignments, made in turns by a load, by `Add` and
// by `new`, each lie on their class's alignment.
TEST_F(BulkMemory, NodesAreAlignedForTheirClass) {
  const std::string classes[] = {"TExtendedNode", "TSampleNode", "TCacheLineNode"};
  const std::size_t alignments[] = {alignof(TExtendedNode), alignof(TSampleNode),
                                    alignof(TCacheLineNode)};
  ASSERT_EQ(alignof(TCacheLineNode), 64u);
  TSampleNode source(nullptr);
  for (int i = 0; i < 1200; ++i) source.Add("", classes[i % 3]);
  TSampleNode loaded(nullptr);
  Load(&loaded, Save(&source));
  ASSERT_EQ(loaded.GetCount(), 1200);
  for (int i = 0; i < 1200; ++i) new TCacheLineNode(&loaded);
  for (const TTreeCollection* tree :
       {static_cast<TTreeCollection*>(&source), static_cast<TTreeCollection*>(&loaded)}) {
    for (int i = 0; i < tree->GetCount(); ++i) {
      const auto address = reinterpret_cast<uintptr_t>(tree->GetItem(i));
      const std::size_t alignment = i < 1200 ? alignments[i % 3] : 64;
      EXPECT_EQ(address % alignment, 0u) << tree->GetItem(i)->ClassName() << " " << i;
    }
  }
}

}  // namespace
