//===- robustness/DepthTest.cpp - A chain of a million nodes on a 256 KiB stack -===//
//
// Nothing in the library may recurse once per tree level: a chain of 1,000,000 nodes is built,
// walked, sorted, indexed, saved, loaded, copied, converted to hex text and back, and destroyed
// on a thread whose stack would not hold a tenth of that many frames. The stream saved from it
// nests 1,000,000 frames and is read back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Treecoll.h"
#include "host/classes/ClassRegistry.h"
#include "robustness/SmallStack.h"

namespace {

using Treecoll::TTreeCollection;

constexpr int kDepth = 1000000;

/// Appends a chain of `Depth` nodes below `Root`; the captions count down, so that a sort
/// has work to do on every level once siblings are added.
TTreeCollection* BuildChain(TTreeCollection* Root, int Depth) {
  TTreeCollection* node = Root;
  for (int i = 0; i < Depth; ++i) node = node->Add(std::to_string(Depth - i));
  return node;
}

TEST(Depth, MillionNodeChainOnA256KiBStack) {
  host::RegisterClass(TTreeCollection::StaticClass());
  quorvel_test::RunOnSmallStack([] {
    auto root = std::make_unique<TTreeCollection>(nullptr);
    TTreeCollection* deepest = BuildChain(root.get(), kDepth);
    EXPECT_EQ(deepest->GetLevel(), kDepth);

    int walked = 0;
    for (TTreeCollection* n = root.get(); n != nullptr; n = n->GetNext()) ++walked;
    EXPECT_EQ(walked, kDepth + 1);
    int back = 0;
    for (TTreeCollection* n = deepest; n != nullptr; n = n->GetPrev()) ++back;
    EXPECT_EQ(back, kDepth + 1);

    // A second child at every level gives the recursive sort something to reorder.
    for (TTreeCollection* n = root.get(); n != deepest; n = n->GetFirstChild()) n->Add("0");
    root->AlphaSort(true);
    EXPECT_EQ(root->GetFirstChild()->GetCaption(), "0");
    EXPECT_EQ(root->GetItem(1)->GetItem(1)->GetCaption(), std::to_string(kDepth - 1));

    {
      Treecoll::TLevels levels(root.get());
      EXPECT_EQ(levels.GetDepth(), kDepth);
      EXPECT_EQ(levels.GetLevel(kDepth - 1)->GetCount(), 2);
    }

    host::TMemoryStream saved;
    Treecoll::WriteCollectionToStream(root.get(), &saved);
    saved.SetPosition(0);
    auto loaded = std::make_unique<TTreeCollection>(nullptr);
    Treecoll::ReadCollectionFromStream(loaded.get(), &saved);
    EXPECT_EQ(saved.GetPosition(), saved.GetSize());
    auto copy = std::make_unique<TTreeCollection>(nullptr);
    copy->Assign(loaded.get());
    for (TTreeCollection* tree : {loaded.get(), copy.get()}) {
      int nodes = 0;
      for (TTreeCollection* n = tree; n != nullptr; n = n->GetNext()) ++nodes;
      EXPECT_EQ(nodes, 2 * kDepth + 1);  // the root, the chain and a leaf beside each link
      int depth = 0;  // down the chain: the last child is the one that has children
      for (TTreeCollection* n = tree; n->GetCount() > 0; n = n->GetLastChild()) ++depth;
      EXPECT_EQ(depth, kDepth);
    }
    const std::string text = Treecoll::SaveTreeCollectionToText(copy.get(), true);
    auto fromText = std::make_unique<TTreeCollection>(nullptr);
    Treecoll::LoadTreeCollectionFromText(fromText.get(), text);
    EXPECT_EQ(fromText->GetCount(), 2);
    fromText.reset();

    host::TMemoryStream again;
    Treecoll::WriteCollectionToStream(copy.get(), &again);
    EXPECT_EQ(again.GetSize(), saved.GetSize());
    EXPECT_TRUE(std::ranges::equal(again.Bytes(), saved.Bytes()));

    root.reset();  // destroys each tree of two million nodes
    loaded.reset();
    copy.reset();
  });
}

}  // namespace
