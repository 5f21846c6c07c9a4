//===- tests/stress/TreeStressTest.cpp - Separate trees loaded, saved, copied and freed at once
//-===//
//
// Trees that share nothing may be handled on many threads at once, although the node pool, the
// kept block of large memory streams and the class registries are shared. Each thread builds
// its own tree, saves it into a stream large enough to be mapped, loads and copies it, and the
// trees made are freed by another thread than the one that made them.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <vector>

#include "StressSupport.h"
#include "Treecoll.h"
#include "host/Classes.h"
#include "tools/treecoll/SampleNode.h"

namespace {

using Treecoll::TTreeCollection;

constexpr int kTreeThreads = 16;
// Captions long enough that a saved tree passes the size at which memory streams are mapped.
constexpr int kNodes = 60000;

std::unique_ptr<TSampleNode> BuildTree(int Seed) {
  auto root = std::make_unique<TSampleNode>(nullptr);
  TTreeCollection* parent = root.get();
  for (int i = 0; i < kNodes; ++i) {
    if (i % 100 == 0) parent = root->Add("branch " + std::to_string(i), "TSampleNode");
    auto* node = static_cast<TSampleNode*>(parent->Add(
        "node " + std::to_string(Seed) + " of many, padded out to be long enough", "TSampleNode"));
    node->SetWeight(Seed * kNodes + i);
  }
  return root;
}

std::string Image(TTreeCollection* Tree) {
  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(Tree, &stream);
  return stream.DataString();
}

TEST(Stress, SeparateTreesLoadSaveCopyAndFreeAcrossThreads) {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TSampleNode::StaticClass());
  std::vector<std::unique_ptr<TTreeCollection>> handedOver(kTreeThreads);
  std::vector<int> failures(kTreeThreads, 0);
  std::latch allMade(kTreeThreads);
  stress::RunTogether(
      [&](int t) {
        const std::unique_ptr<TSampleNode> source = BuildTree(t);
        const std::string image = Image(source.get());

        host::TMemoryStream stream;
        stream.WriteBuffer(image.data(), static_cast<int64_t>(image.size()));
        stream.SetPosition(0);
        auto loaded = std::make_unique<TSampleNode>(nullptr);
        Treecoll::ReadCollectionFromStream(loaded.get(), &stream);
        auto copy = std::make_unique<TSampleNode>(nullptr);
        copy->Assign(loaded.get());
        if (Image(loaded.get()) != image) ++failures[t];
        if (Image(copy.get()) != image) ++failures[t];

        // The copy goes to the next thread, which frees it; this thread frees the one it gets.
        handedOver[static_cast<std::size_t>((t + 1) % kTreeThreads)] = std::move(copy);
        allMade.arrive_and_wait();
        handedOver[static_cast<std::size_t>(t)].reset();
      },
      kTreeThreads);
  for (int t = 0; t < kTreeThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
