//===- tests/tree/NavigationTest.cpp - Depth, siblings, tree order, paths, lookups -===//
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TreeFixtures.h"

namespace {

using namespace treetest;

// Root > A{A1, A2{A21}}, B, C{C0, C1, C2, C3}
class Navigation : public testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    Root.SetCaption("Root");
    A = Root.Add("A");
    A1 = A->Add("A1");
    A2 = A->Add("A2");
    A21 = A2->Add("A21");
    B = Root.Add("B");
    C = Root.Add("C");
    // SetCount(4) gives C children with identifiers and positions 0 to 3, and the loop replaces
    // their default captions; for i = 2 the caption becomes "C2".
    C->SetCount(4);
    for (int32_t i = 0; i < 4; ++i)
      C->GetItem(i)->SetCaption(std::string(1, 'C') += std::to_string(i));
  }

  // A parent precedes its children, and a whole subtree precedes the next sibling. The children of
  // C are fetched on each call because no member holds them.
  std::vector<TTreeCollection*> PreOrder() {
    return {&Root,        A, A1, A2, A21, B, C, C->GetItem(0), C->GetItem(1), C->GetItem(2),
            C->GetItem(3)};
  }

  // Root owns the nodes below it, so the pointers stay valid until the fixture is destroyed and no
  // test has to free them.
  TTreeCollection Root{nullptr};
  TTreeCollection *A, *A1, *A2, *A21, *B, *C;
};

TEST_F(Navigation, NodeWithoutParent) {
  EXPECT_EQ(Root.GetLevel(), 0);
  EXPECT_EQ(Root.GetNextSibling(), nullptr);
  EXPECT_EQ(Root.getPrevSibling(), nullptr);
  EXPECT_EQ(Root.GetPrev(), nullptr);
  EXPECT_EQ(Root.GetIndexPath(), "");
  EXPECT_EQ(Root.GetIDPath(), "");
  EXPECT_EQ(Root.GetPath(), "Root");
}

TEST_F(Navigation, LevelsChildrenAndSiblings) {
  struct TCase {
    TTreeCollection* Node;
    int32_t Level;
    TTreeCollection *First, *Last, *Next, *Prev;
  };
  // Sibling links stay inside one parent: A2 and A21 have no next sibling although B follows them
  // in tree order. A21 is both the first and the last child of A2.
  const TCase cases[] = {
      {A, 1, A1, A2, B, nullptr},
      {A2, 2, A21, A21, nullptr, A1},
      {A21, 3, nullptr, nullptr, nullptr, nullptr},
      {C, 1, C->GetItem(0), C->GetItem(3), nullptr, B},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Node->GetCaption());
    EXPECT_EQ(c.Node->GetLevel(), c.Level);
    EXPECT_EQ(c.Node->GetFirstChild(), c.First);
    EXPECT_EQ(c.Node->GetLastChild(), c.Last);
    EXPECT_EQ(c.Node->GetNextSibling(), c.Next);
    EXPECT_EQ(c.Node->getPrevSibling(), c.Prev);
  }
}

TEST_F(Navigation, NextAndPrevFollowTreeOrderBothWays) {
  const std::vector<TTreeCollection*> order = PreOrder();
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]->GetCaption());
    EXPECT_EQ(order[i]->GetNext(), i + 1 < order.size() ? order[i + 1] : nullptr);
    EXPECT_EQ(order[i]->GetPrev(), i > 0 ? order[i - 1] : nullptr);
  }
  EXPECT_EQ(A21->GetNext(), B);  // climbs to the nearest ancestor with a next sibling
  EXPECT_EQ(B->GetPrev(), A21);  // the last node of the previous sibling's subtree
}

TEST_F(Navigation, FindItemIDSearchesDirectChildrenOnly) {
  // Identifiers are counted per parent, so A2 has 1 as well; a search that went into subtrees
  // would reach A2 before B.
  EXPECT_EQ(Root.FindItemID(1), B);
  EXPECT_EQ(C->FindItemID(3), C->GetItem(3));
  EXPECT_EQ(Root.FindItemID(3), nullptr);  // only the grandchild C3 has it
  EXPECT_EQ(Root.FindItemID(-1), nullptr);
}

TEST_F(Navigation, IndexAndCaptionPathsRoundTrip) {
  struct TCase {
    TTreeCollection* Node;
    const char* IndexPath;
    const char* CaptionPath;
  };
  // Index paths hold zero-based positions and leave the root out, while caption paths start with
  // it: A21 is child 0 of child 1 of child 0.
  const TCase cases[] = {
      {A, "0", "Root.A"},
      {B, "1", "Root.B"},
      {A2, "0.1", "Root.A.A2"},
      {A21, "0.1.0", "Root.A.A2.A21"},
      {C->GetItem(3), "2.3", "Root.C.C3"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Node->GetIndexPath(), c.IndexPath);
    EXPECT_EQ(c.Node->GetPath(), c.CaptionPath);
    EXPECT_EQ(Root.GetItemOnIndexPath(c.IndexPath), c.Node) << c.IndexPath;
    EXPECT_EQ(Root.GetItemOnPath(c.CaptionPath), c.Node) << c.CaptionPath;
  }
  const char* misses[] = {"", "3", "0.", ".0", "00", "0.1.0.0", "-1", "0..1"};
  for (const char* path : misses) EXPECT_EQ(Root.GetItemOnIndexPath(path), nullptr) << path;
  // "Root" misses because the search begins below the node it is called on.
  const char* captionMisses[] = {"", "Root", "A", "Root.", "Root.A.", "Root.AA1", "Root..A"};
  for (const char* path : captionMisses) EXPECT_EQ(Root.GetItemOnPath(path), nullptr) << path;
}

TEST_F(Navigation, LookupFromAChildSearchesOnlyFromItsFirstChildOn) {
  // The path is still counted from the root, not from A2; only the starting point of the search
  // changes.
  EXPECT_EQ(A2->GetItemOnIndexPath("0.1.0"), A21);
  EXPECT_EQ(A2->GetItemOnIndexPath("1"), B);          // after its subtree
  EXPECT_EQ(A2->GetItemOnIndexPath("0.0"), nullptr);  // its previous sibling
  EXPECT_EQ(A2->GetItemOnIndexPath("0.1"), nullptr);  // itself
  EXPECT_EQ(A2->GetItemOnPath("Root.C.C2"), C->GetItem(2));
  EXPECT_EQ(A21->GetItemOnPath("Root.B"), nullptr);  // no children: no search
}

TEST_F(Navigation, CaptionPathsUnderAnEmptyRootAndWithDuplicates) {
  Root.SetCaption("");
  B->SetCaption("A");
  // The dot makes the path of A21 look one level deeper than the node is, and lookup by the same
  // text still finds it.
  A2->SetCaption("x.y");  // no escaping
  EXPECT_EQ(A->GetPath(), ".A");
  EXPECT_EQ(A21->GetPath(), ".A.x.y.A21");
  EXPECT_EQ(Root.GetItemOnPath(".A"), A);  // the first of the two
  EXPECT_EQ(Root.GetItemOnPath("A"), nullptr);
  EXPECT_EQ(Root.GetItemOnPath(".A.x.y.A21"), A21);
  EXPECT_EQ(Root.GetPath(), "");
}

TEST_F(Navigation, IdentityPathNamesTheRootAndEveryNodeByAddress) {
  // Gives the address as an unsigned decimal number, the form each part of the path has.
  auto id = [](const TTreeCollection* n) {
    return std::to_string(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(n)));
  };
  EXPECT_EQ(A->GetIDPath(), id(&Root) + "." + id(A));
  EXPECT_EQ(A21->GetIDPath(), id(&Root) + "." + id(A) + "." + id(A2) + "." + id(A21));
}

TEST(NavigationChain, MillionNodeChainWalksAndPathsStayLinear) {
  RegisterTestClasses();
  auto root = MakeChain(1000000);
  int64_t visited = 0;
  const TTreeCollection* last = root.get();
  for (const TTreeCollection* n = root->GetNext(); n != nullptr; n = n->GetNext()) {
    ++visited;
    last = n;
  }
  EXPECT_EQ(visited, 1000000);
  EXPECT_EQ(last->GetLevel(), 1000000);
  EXPECT_EQ(last->GetPath().size(), 2u * 1000000);  // "" + 1,000,000 times ".c"
  // One million "0" parts with 999,999 dots between them make 1,999,999 characters.
  EXPECT_EQ(last->GetIndexPath().size(), 2u * 1000000 - 1);
  EXPECT_EQ(last->GetPrev()->GetNext(), last);
}

}  // namespace
