//===- robustness/DepthTest.cpp - A chain of a million nodes on a 256 KiB stack -===//
//
// Nothing in the library may recurse once per tree level: a chain of 1,000,000 nodes is built,
// walked, sorted and destroyed on a thread whose stack would not hold a tenth of that many
// frames.
#include <gtest/gtest.h>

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
TTreeCollection* buildChain(TTreeCollection* Root, int Depth) {
  TTreeCollection* node = Root;
  for (int i = 0; i < Depth; ++i) node = node->Add(std::to_string(Depth - i));
  return node;
}

TEST(Depth, MillionNodeChainOnA256KiBStack) {
  host::RegisterClass(TTreeCollection::StaticClass());
  quorvel_test::RunOnSmallStack([] {
    auto root = std::make_unique<TTreeCollection>(nullptr);
    TTreeCollection* deepest = buildChain(root.get(), kDepth);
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

    root.reset();  // destroys two million nodes
  });
}

}  // namespace
