//===- tests/tree/RangesTest.cpp - Children, descendants, ancestors and level rows as ranges -===//
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ranges>
#include <string>
#include <vector>

#include "TreeFixtures.h"
#include "robustness/SmallStack.h"

namespace {

using namespace treetest;
using Treecoll::TLevels;

using Node = TTreeCollection;
using ConstNode = const TTreeCollection;

// Checked at compile time. Random access on the child range is what lets the tests below index it,
// reverse it and subtract its iterators; descendants and ancestors need only be forward ranges,
// read one step at a time.
static_assert(std::ranges::random_access_range<Treecoll::TChildRange<Node>>);
static_assert(std::ranges::sized_range<Treecoll::TChildRange<ConstNode>>);
static_assert(std::ranges::forward_range<Treecoll::TDescendantRange<Node>>);
static_assert(std::ranges::forward_range<Treecoll::TAncestorRange<ConstNode>>);
// A borrowed range's iterators may outlive the range object. Without this, `max_element` called on
// the temporary `R.Descendants()` would return `std::ranges::dangling` in place of an iterator.
static_assert(std::ranges::borrowed_range<Treecoll::TDescendantRange<Node>>);
static_assert(std::ranges::random_access_range<decltype(std::declval<const TLevels&>().Row(0))>);
// A walk from a const node yields const nodes; from a mutable one, mutable nodes.
static_assert(
    std::is_same_v<std::ranges::range_value_t<decltype(std::declval<ConstNode&>().Children())>,
                   ConstNode*>);
static_assert(std::is_same_v<decltype(std::declval<ConstNode&>().GetNext()), ConstNode*>);
static_assert(std::is_same_v<decltype(std::declval<Node&>().GetItemOnPath("")), Node*>);

// R > {A > {A1 > {A11}, A2}, B, C > {C1}}
class Ranges : public testing::Test {
 protected:
  // `Add` returns the new child, so a chained call goes one level deeper, while a second call on
  // the same node adds a sibling.
  void SetUp() override {
    RegisterTestClasses();
    R.SetCaption("R");
    TTreeCollection* a = R.Add("A");
    a->Add("A1")->Add("A11");
    a->Add("A2");
    R.Add("B");
    R.Add("C")->Add("C1");
  }
  TTreeCollection R{nullptr};
};

// Taking `auto&&` lets temporaries and adapted views bind here. The loop variable is a const node
// pointer, so const nodes, mutable nodes and the elements of a descendant walk all convert to it.
// An empty range gives an empty string.
std::string Captions(auto&& Range) {
  std::string out;
  for (const TTreeCollection* n : Range) out += (out.empty() ? "" : " ") + n->GetCaption();
  return out;
}

TEST_F(Ranges, ChildrenAreARandomAccessRange) {
  EXPECT_EQ(Captions(R.Children()), "A B C");
  EXPECT_EQ(Captions(R.Children() | std::views::reverse), "C B A");
  EXPECT_EQ(R.Children().size(), 3u);
  EXPECT_EQ(R.Children()[1]->GetCaption(), "B");
  // The first child without children is B: A holds two nodes, so the search passes index 0 and
  // stops at 1.
  auto found = std::ranges::find_if(R.Children(), [](Node* n) { return n->GetCount() == 0; });
  EXPECT_EQ(found - R.Children().begin(), 1);
  EXPECT_TRUE(R.GetItem(1)->Children().empty());
  EXPECT_TRUE(Treecoll::TChildRange<Node>().empty());
}

TEST_F(Ranges, DescendantsArePreOrderWithTheirDepthAndStayInTheSubtree) {
  std::string walk;
  for (auto [node, depth] : R.Descendants())
    walk += node->GetCaption() + ":" + std::to_string(depth) + " ";
  EXPECT_EQ(walk, "A:1 A1:2 A11:3 A2:2 B:1 C:1 C1:2 ");
  // The same order as the GetNext pre-order walk.
  std::vector<const TTreeCollection*> byGetNext;
  // The walk starts at the first node below R, so R itself is in neither list, and null marks its
  // end.
  for (const TTreeCollection* n = R.GetNext(); n != nullptr; n = n->GetNext())
    byGetNext.push_back(n);
  std::vector<const TTreeCollection*> byRange(R.Descendants().begin(), R.Descendants().end());
  EXPECT_EQ(byRange, byGetNext);

  const TTreeCollection& a = *R.GetFirstChild();
  EXPECT_EQ(Captions(a.Descendants()), "A1 A11 A2");  // stops at the end of A's subtree
  EXPECT_EQ(Captions(R.GetItem(1)->Descendants()), "");
  // The four leaves are A11, A2, B and C1.
  EXPECT_EQ(
      std::ranges::count_if(R.Descendants(), [](const auto& d) { return d->GetCount() == 0; }), 4);
  // The projection compares elements by depth. The iterator that comes back gives the node when
  // dereferenced and also answers `Depth()` itself.
  auto deepest = std::ranges::max_element(R.Descendants(), {}, &Treecoll::TDescendant<Node>::Depth);
  EXPECT_EQ((*deepest)->GetCaption(), "A11");
  EXPECT_EQ(deepest.Depth(), 3);
}

TEST_F(Ranges, AncestorsRunFromTheParentToTheRoot) {
  // Each number is a zero-based child index: 0 is A, then 0 is A1, then 0 is A11.
  const TTreeCollection* a11 = R.GetItemOnIndexPath("0.0.0");
  EXPECT_EQ(Captions(a11->Ancestors()), "A1 A R");
  EXPECT_EQ(Captions(R.Ancestors()), "");
  EXPECT_EQ(std::ranges::distance(a11->Ancestors()), a11->GetLevel());
}

TEST_F(Ranges, LevelRowsYieldTheIndexedNodes) {
  const TLevels index(&R);
  // Row 0 holds the root's children; the root is in no row. A row number past the deepest level,
  // or a negative one, gives an empty row.
  EXPECT_EQ(Captions(index.Row(0)), "A B C");
  EXPECT_EQ(Captions(index.Row(1)), "A1 A2 C1");
  EXPECT_EQ(Captions(index.Row(2)), "A11");
  EXPECT_EQ(Captions(index.Row(3)), "");
  EXPECT_EQ(Captions(index.Row(-1)), "");
  // Leaves come in pre-order, not row by row, which would put B first.
  EXPECT_EQ(Captions(index.LeafNodes()), "A11 A2 B C1");
  std::string rows;
  for (auto row : index.Rows()) rows += std::to_string(std::ranges::size(row));
  EXPECT_EQ(rows, "331");
  EXPECT_EQ(index.Row(1)[2], R.GetItemOnPath("R.C.C1"));
}

TEST(RangesChain, MillionNodeChainIsWalkedDownAndUpOnASmallStack) {
  RegisterTestClasses();
  auto root = MakeChain(1000000);
  // A walk that recursed once per level would need a million nested frames here. The root is owned
  // outside the lambda, so the tree is built and destroyed outside it too.
  quorvel_test::RunOnSmallStack([&root] {
    int64_t visited = 0;
    int32_t deepest = 0;
    const TTreeCollection* last = nullptr;
    for (auto [node, depth] : std::as_const(*root).Descendants()) {
      ++visited;
      deepest = std::max(deepest, depth);
      last = node;
    }
    // The root is not visited, and each level holds one node, so the count and the greatest depth
    // agree.
    EXPECT_EQ(visited, 1000000);
    EXPECT_EQ(deepest, 1000000);
    EXPECT_EQ(std::ranges::distance(last->Ancestors()), 1000000);
    // The last node has 999999 chain nodes and the root above it, so 999999 steps from its parent
    // end on the root.
    EXPECT_EQ(*std::ranges::next(last->Ancestors().begin(), 999999), root.get());
  });
}

}  // namespace
