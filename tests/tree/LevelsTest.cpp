//===- tests/tree/LevelsTest.cpp - The per-depth index -===//
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TreeFixtures.h"

namespace {

using namespace treetest;
using Treecoll::TLevels;

// The captions of the indexed nodes named by the entries below `Node`, joined by spaces.
std::string Entries(const TTreeCollection* Node) {
  if (Node == nullptr) return "<nil>";
  std::string out;
  for (int32_t i = 0; i < Node->GetCount(); ++i) {
    if (i > 0) out += ' ';
    out += static_cast<TTreeCollection*>(Node->GetItem(i)->GetData())->GetCaption();
  }
  return out;
}

// R{A{A1, A2}, B} with a handler of the application on every node.
class Levels : public testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    R.SetCaption("R");
    A = R.Add("A");
    A1 = A->Add("A1");
    A->Add("A2");
    R.Add("B");
    Saved = Rec.Handler("app");
    R.SetonChange(Saved);
  }

  void ExpectIndexOfTheFixture(const TLevels& Index) {
    EXPECT_EQ(Index.GetDepth(), 2);
    EXPECT_EQ(Entries(Index.GetLevel(0)), "A B");
    EXPECT_EQ(Entries(Index.GetLevel(1)), "A1 A2");
    EXPECT_EQ(Entries(Index.GetLeaves()), "A1 A2 B");
  }

  // Every node of `Top`'s subtree carries `Handler`.
  static bool AllCarry(TTreeCollection* Top, Treecoll::TTreeCollectionOnChange Handler) {
    for (TTreeCollection* n = Top; n != nullptr; n = n->GetNext()) {
      if (n->GetOnChange() != Handler) return false;
    }
    return true;
  }

  TRecorder Rec;
  Treecoll::TTreeCollectionOnChange Saved;
  TTreeCollection R{nullptr};
  TTreeCollection *A, *A1;
};

TEST_F(Levels, IndexesLevelsAndLeavesInTreeOrder) {
  TLevels index(&R);
  ExpectIndexOfTheFixture(index);
  EXPECT_EQ(index.GetTree(), &R);
  EXPECT_EQ(index.GetLevel(-1), nullptr);
  EXPECT_EQ(index.GetLevel(2), nullptr);
  index.Changed(nullptr);
  index.Changed(nullptr);
  ExpectIndexOfTheFixture(index);    // rebuilds do not accumulate entries
  EXPECT_TRUE(Rec.Entries.empty());  // the saved handler is not called while installed
}

TEST_F(Levels, TreeWithoutChildrenAndIndexWithoutTree) {
  TTreeCollection lone(nullptr);
  TLevels ofLone(&lone);
  EXPECT_EQ(ofLone.GetDepth(), 0);
  EXPECT_EQ(ofLone.GetLevel(0), nullptr);
  EXPECT_EQ(ofLone.GetLeaves()->GetCount(), 0);

  TLevels empty(nullptr);
  EXPECT_EQ(empty.GetDepth(), 0);
  EXPECT_EQ(empty.GetTree(), nullptr);
  empty.SetTreeCollection(&R);
  ExpectIndexOfTheFixture(empty);
  A1->Add("A11");  // no handler of the index on R: no rebuild
  EXPECT_EQ(empty.GetDepth(), 2);
  EXPECT_EQ(Rec.Entries, std::vector<std::string>{"app:A1"});
  empty.SetTreeCollection(nullptr);
  EXPECT_EQ(empty.GetDepth(), 0);
  EXPECT_EQ(empty.GetLeaves()->GetCount(), 0);
}

TEST_F(Levels, RebuildsOnReportsThatReachIt) {
  TLevels index(&R);
  A1->Add("A11");  // reported by A1 to A, which carries the index's handler
  EXPECT_EQ(index.GetDepth(), 3);
  EXPECT_EQ(Entries(index.GetLevel(2)), "A11");
  EXPECT_EQ(Entries(index.GetLeaves()), "A11 A2 B");

  R.Add("C");  // into the parentless top node: reported to no one
  EXPECT_EQ(Entries(index.GetLevel(0)), "A B");
  R.AlphaSort(true);
  A->Move(0, 1);  // reported by A's child to A: rebuild
  EXPECT_EQ(Entries(index.GetLevel(0)), "A B C");
  EXPECT_EQ(Entries(index.GetLevel(1)), "A2 A1");

  R.GetLastChild()->SetCaption("0");
  R.AlphaSort(false);  // sorting reports nothing: the old order stays
  EXPECT_EQ(Entries(index.GetLevel(0)), "A B 0");
  index.Changed(nullptr);
  EXPECT_EQ(Entries(index.GetLevel(0)), "0 A B");
}

TEST_F(Levels, DestructionGivesTheSavedHandlerBack) {
  {
    TLevels index(&R);
    EXPECT_FALSE(AllCarry(&R, Saved));
    A1->Add("A11");  // gets the index's handler through Add
  }
  EXPECT_TRUE(AllCarry(&R, Saved));

  R.SetonChange({});
  { TLevels index(&R); }
  EXPECT_TRUE(AllCarry(&R, {}));
}

TEST_F(Levels, ATreeSetLaterDoesNotKeepCallingADestroyedIndex) {
  TTreeCollection other(nullptr);
  other.Add("X")->Add("X1");
  {
    TLevels index(&R);
    index.SetTreeCollection(&other);
    EXPECT_EQ(Entries(index.GetLevel(1)), "X1");
  }
  EXPECT_TRUE(AllCarry(&R, Saved));
  EXPECT_TRUE(AllCarry(&other, Saved));
  A1->Add("A11");  // would reach the destroyed index without the mend (ASan sees it)
  EXPECT_EQ(Rec.Entries, std::vector<std::string>{"app:A1"});
}

TEST(LevelsChain, MillionNodeChainIsIndexedWithoutRecursion) {
  RegisterTestClasses();
  auto root = MakeChain(1000000);
  TLevels index(root.get());
  EXPECT_EQ(index.GetDepth(), 1000000);
  EXPECT_EQ(index.GetLeaves()->GetCount(), 1);
}

}  // namespace
