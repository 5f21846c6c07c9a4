//===- tests/tree/OrderingTest.cpp - Moving, exchanging, inserting and sorting -===//
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TreeFixtures.h"
#include "host/SysUtils.h"

namespace {

using namespace treetest;
using Treecoll::TTreeCollectionCompare;

class Ordering : public testing::Test {
 protected:
  void SetUp() override { RegisterTestClasses(); }
};

// Captions joined by '|', so that empty captions show.
std::string Order(const TTreeCollection* Node) {
  std::string out;
  for (int32_t i = 0; i < Node->GetCount(); ++i) {
    out += (i > 0 ? "|" : "") + Node->GetItem(i)->GetCaption();
  }
  return out;
}

TEST_F(Ordering, MovesExchangesAndPositions) {
  struct TCase {
    const char* Name;
    std::function<void(TTreeCollection&)> Action;
    const char* Expected;
  };
  // The second argument of Move is the final position: A moved from 0 to 2 ends up after B and C.
  // An index outside the list leaves the order alone in Move, Exchange and SetIndex, while
  // Insert(9) appends.
  const TCase cases[] = {
      {"Move(0, 2)", [](TTreeCollection& p) { p.Move(0, 2); }, "B|C|A"},
      {"Move(2, 0)", [](TTreeCollection& p) { p.Move(2, 0); }, "C|A|B"},
      {"Move(0, 3)", [](TTreeCollection& p) { p.Move(0, 3); }, "A|B|C"},
      {"Move(5, 1)", [](TTreeCollection& p) { p.Move(5, 1); }, "A|B|C"},
      {"Exchange(0, 2)", [](TTreeCollection& p) { p.Exchange(0, 2); }, "C|B|A"},
      {"Exchange(0, 5)", [](TTreeCollection& p) { p.Exchange(0, 5); }, "A|B|C"},
      {"SetIndex(2) of A", [](TTreeCollection& p) { p.GetItem(0)->SetIndex(2); }, "B|C|A"},
      {"SetIndex(-1) of A", [](TTreeCollection& p) { p.GetItem(0)->SetIndex(-1); }, "A|B|C"},
      {"Insert(0)", [](TTreeCollection& p) { p.Insert(0)->SetCaption("N"); }, "N|A|B|C"},
      {"Insert(1)", [](TTreeCollection& p) { p.Insert(1)->SetCaption("N"); }, "A|N|B|C"},
      {"Insert(9)", [](TTreeCollection& p) { p.Insert(9)->SetCaption("N"); }, "A|B|C|N"},
  };
  for (const TCase& c : cases) {
    TTreeCollection parent(nullptr);
    AddChildren(&parent, {"A", "B", "C"});
    c.Action(parent);
    EXPECT_EQ(Order(&parent), c.Expected) << c.Name;
  }
}

TEST_F(Ordering, AlphaSortComparesBytesAndSortsLevelsOnRequest) {
  TTreeCollection root(nullptr);
  AddChildren(&root, {"b", "B", "a", ""});
  AddChildren(root.GetItem(0), {"z", "y"});
  root.AlphaSort(false);
  // The leading bar is the empty caption in first place. Bytes decide, so "B" (66) comes before
  // "a" (97).
  EXPECT_EQ(Order(&root), "|B|a|b");
  // The node "b" went from position 0 to 3 together with its children, which a sort that is not
  // recursive leaves in their order.
  EXPECT_EQ(Order(root.GetItem(3)), "z|y");
  root.AlphaSort(true);
  EXPECT_EQ(Order(root.GetItem(3)), "y|z");

  TTreeCollection leaf(nullptr);
  leaf.AlphaSort(true);  // no children: nothing, no error
  EXPECT_EQ(leaf.GetCount(), 0);
}

TEST_F(Ordering, CustomSortWithNilIsAlphaSortAndOtherwiseUsesTheComparison) {
  TTreeCollection root(nullptr);
  AddChildren(&root, {"c", "a", "b"});
  root.CustomSort(nullptr, false);
  EXPECT_EQ(Order(&root), "a|b|c");
  root.CustomSort(
      [](TTreeCollection* x, TTreeCollection* y) -> int32_t {
        return host::CompareStr(y->GetCaption(), x->GetCaption());
      },
      false);
  EXPECT_EQ(Order(&root), "c|b|a");
}

// The sort as nested calls, to check the library's loop form against: same comparisons in the
// same order, so the same result for keys that compare equal.
std::vector<int>* gCalls;
int32_t CompareKeys(TTreeCollection* x, TTreeCollection* y) {
  // Packs one call into a number: identifiers stay below 40 in this test, so comparing 3 with 12
  // logs 3012 and no two pairs collide.
  gCalls->push_back(x->GetID() * 1000 + y->GetID());
  return x->GetCaption()[0] - y->GetCaption()[0];
}

void NestedQuickSort(std::vector<TTreeCollection*>& v, int l, int r) {
  int i;
  do {
    i = l;
    int j = r;
    // The pivot is kept as a node, not as a position, because the swaps below can move it.
    TTreeCollection* p = v[(l + r) / 2];
    do {
      while (CompareKeys(v[i], p) < 0 && i < r) ++i;
      while (CompareKeys(v[j], p) > 0 && j > l) --j;
      // Keys equal to the pivot stop both scans and are swapped too, so equal nodes can change
      // order. When i and j meet, the node is swapped with itself and both indices step past each
      // other, which ends the loop.
      if (i <= j) std::swap(v[i++], v[j--]);
    } while (i <= j);
    // The left part is finished before the loop goes on with the right part, from i to r; this
    // fixes the order of the logged comparisons.
    if (l < j) NestedQuickSort(v, l, j);
    l = i;
  } while (i < r);
}

TEST_F(Ordering, SortMatchesTheNestedQuicksortStepForStep) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const int count = 1 + static_cast<int>(random() % 40);
    const int keys = 1 + static_cast<int>(random() % 6);  // few keys: many equal ones
    TTreeCollection root(nullptr);
    std::vector<TTreeCollection*> expected;
    for (int i = 0; i < count; ++i) {
      TTreeCollection* child = root._Add();
      child->SetCaption(std::string(1, static_cast<char>('a' + random() % keys)));
      expected.push_back(child);
    }
    std::vector<int> expectedCalls, calls;
    gCalls = &expectedCalls;
    // The reference sorts a separate list of pointers, so root still has its original order when
    // CustomSort starts.
    NestedQuickSort(expected, 0, count - 1);
    gCalls = &calls;
    root.CustomSort(CompareKeys, false);
    ASSERT_EQ(calls, expectedCalls) << "round " << round;
    for (int i = 0; i < count; ++i) ASSERT_EQ(root.GetItem(i), expected[i]) << "round " << round;
  }
}

TEST_F(Ordering, RecursiveSortDispatchesToEachNodeWithChildrenInTreeOrder) {
  static std::vector<std::string> sorted;
  struct TSortingNode : TTreeCollection {
    using TTreeCollection::TTreeCollection;
    void Sort(TTreeCollectionCompare Compare, bool Recursive) override {
      // Logs before the base class sorts, so the list shows the order in which nodes are
      // dispatched to.
      sorted.push_back(GetCaption());
      TTreeCollection::Sort(Compare, Recursive);
    }
  };
  sorted.clear();
  TSortingNode root(nullptr);
  root.SetCaption("R");
  for (const char* c : {"b", "a"}) root.Add(c, "TTreeCollection");  // base children: not logged
  // y is added before x, so "x" preceding "y" in the log shows that the walk follows the order
  // after sorting.
  auto* y = new TSortingNode(&root);
  y->SetCaption("y");
  auto* x = new TSortingNode(&root);
  x->SetCaption("x");
  (new TSortingNode(x))->SetCaption("x1");
  (new TSortingNode(y))->SetCaption("y1");
  (new TSortingNode(root.GetItem(0)))->SetCaption("b1");
  (new TSortingNode(root.GetItem(0)->GetItem(0)))->SetCaption("b11");
  // The node "b" has a child too, but it is a base node, so it is missing from the log while b1
  // below it appears.
  root.AlphaSort(true);
  EXPECT_EQ(Order(&root), "a|b|x|y");
  // R, then the nodes with children in the sorted tree order; leaves are skipped.
  EXPECT_EQ(sorted, (std::vector<std::string>{"R", "b1", "x", "y"}));
}

TEST_F(Ordering, RecursiveSortOfAMillionNodeChain) {
  auto root = MakeChain(999999);
  // The added node comes second and is renamed to "a" below, so the sort has to move it in front
  // of "c".
  root->GetFirstChild()->Add("b");  // one level with two children to sort
  root->GetFirstChild()->GetLastChild()->SetCaption("a");
  root->AlphaSort(true);
  EXPECT_EQ(Order(root->GetFirstChild()), "a|c");
}

}  // namespace
