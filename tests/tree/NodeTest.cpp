//===- tests/tree/NodeTest.cpp - Membership, identifiers, creation, counting -===//
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "TreeFixtures.h"
#include "host/Consts.h"
#include "support/ExpectThrowMsg.h"

namespace {

using namespace treetest;
using Treecoll::ETreeCollectionError;

class Node : public testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    // The log is static and outlives a test, so each test starts with it empty. gLive is not reset
    // here; tests that count live nodes set it to 0 themselves.
    TCountedNode::gChangedLog.clear();
  }
};

// A class the host registry knows that is not a node class.
class TNotANode : public host::TPersistent {
  QUORVEL_CLASS(TNotANode, host::TPersistent)

 public:
  using TFamilyArg = host::TPersistent;
  explicit TNotANode(host::TPersistent*) {}
};

TEST_F(Node, NewNodeWithoutParent) {
  TTreeCollection node(nullptr);
  EXPECT_EQ(node.GetCount(), 0);
  EXPECT_EQ(node.GetIndex(), -1);
  EXPECT_EQ(node.GetID(), 0);
  EXPECT_EQ(node.GetCaption(), "");
  EXPECT_EQ(node.GetOwner(), nullptr);
  EXPECT_EQ(node.GetCollection(), nullptr);
  EXPECT_EQ(node.GetData(), nullptr);
  EXPECT_FALSE(node.IsList());
  EXPECT_EQ(node.GetDisplayName(), "TTreeCollection");
}

TEST_F(Node, IdentifiersOnlyGrowAcrossDeleteAndClear) {
  TTreeCollection root(nullptr);
  TTreeCollection* a = root.Add("a");
  TTreeCollection* b = root.Add("b");
  TTreeCollection* c = root.Add("c");
  EXPECT_EQ(a->GetID(), 0);
  EXPECT_EQ(b->GetID(), 1);
  EXPECT_EQ(c->GetID(), 2);
  // Deleting b leaves a gap instead of freeing its number: the next node gets 3, and after Clear
  // the count goes on with 4. A stored identifier thus does not come to mean a different child of
  // this parent.
  root.DeleteItem(b);
  EXPECT_EQ(ChildCaptions(&root), "a c");
  EXPECT_EQ(root.Add("d")->GetID(), 3);
  root.Clear();
  EXPECT_EQ(root.GetCount(), 0);
  EXPECT_EQ(root.Add("e")->GetID(), 4);
}

TEST_F(Node, SetTreeCollectionMovesToTheEndWithTheNextIdentifier) {
  TTreeCollection first(nullptr), second(nullptr);
  AddChildren(&second, {"s0", "s1"});
  TTreeCollection* moved = first.Add("m");
  first.Add("f1");
  moved->SetTreeCollection(&second);
  EXPECT_EQ(ChildCaptions(&first), "f1");
  EXPECT_EQ(ChildCaptions(&second), "s0 s1 m");
  // m had identifier 0 under first; s0 and s1 have used 0 and 1 here, so it gets 2.
  EXPECT_EQ(moved->GetID(), 2);
  EXPECT_EQ(moved->GetCollection(), &second);
  EXPECT_EQ(moved->GetOwner(), &second);
  EXPECT_EQ(moved->GetIndex(), 2);

  moved->SetTreeCollection(&second);  // already there: nothing
  EXPECT_EQ(moved->GetID(), 2);
  EXPECT_EQ(second.GetCount(), 3);
}

TEST_F(Node, DetachedNodeKeepsIdentifierAndFormerParentAsOwner) {
  TTreeCollection root(nullptr);
  root.Add("a");
  // The pointer takes over b because a detached node is no longer freed with its former parent.
  std::unique_ptr<TTreeCollection> b(root.Add("b"));
  b->SetTreeCollection(nullptr);
  EXPECT_EQ(b->GetCollection(), nullptr);
  EXPECT_EQ(b->GetIndex(), -1);
  EXPECT_EQ(b->GetID(), 1);
  EXPECT_EQ(b->GetOwner(), &root);
  EXPECT_EQ(ChildCaptions(&root), "a");

  host::TPersistent other;
  b->SetOwner(&other);
  EXPECT_EQ(b->GetOwner(), &other);
  root.Add("c")->SetOwner(&other);  // an attached node's owner stays its parent
  EXPECT_EQ(root.GetItem(1)->GetOwner(), &root);
}

TEST_F(Node, NodeNeverBecomesItsOwnAncestor) {
  TTreeCollection root(nullptr);
  TTreeCollection* a = root.Add("a");
  TTreeCollection* a1 = a->Add("a1");
  TTreeCollection* a11 = a1->Add("a11");
  // The targets are the node itself, its child and its grandchild, so the check has to look
  // further up than the target's direct parent.
  for (TTreeCollection* target : {a, a1, a11}) {
    EXPECT_THROW_MSG(a->SetTreeCollection(target), ETreeCollectionError, "Unable Set Collection");
  }
  // The refusal leaves nothing unlinked or renumbered, so the tree is as it was built.
  EXPECT_EQ(a->GetCollection(), &root);
  EXPECT_EQ(ChildCaptions(&root), "a");
  EXPECT_EQ(ChildCaptions(a), "a1");
  EXPECT_EQ(a1->GetID(), 0);
}

TEST_F(Node, RemoveAndDeleteIgnoreNodesThatAreNotChildren) {
  TTreeCollection root(nullptr), other(nullptr);
  TRecorder rec;
  root.SetonChange(rec.Handler("root"));
  // Only the stranger is a counted node here; the nodes made by Add are plain TTreeCollection, so
  // a count of 1 below shows that DeleteItem did not destroy it.
  TCountedNode::gLive = 0;
  TTreeCollection* child = root.Add("child");
  auto* stranger = new TCountedNode(&other);
  TTreeCollection* grandchild = child->Add("grandchild");

  root.RemoveItem(stranger);
  root.DeleteItem(stranger);
  root.RemoveItem(grandchild);
  root.DeleteItem(grandchild);
  root.RemoveItem(nullptr);
  root.DeleteItem(nullptr);

  EXPECT_EQ(TCountedNode::gLive, 1);
  EXPECT_EQ(stranger->GetCollection(), &other);
  EXPECT_EQ(grandchild->GetCollection(), child);
  EXPECT_EQ(root.GetCount(), 1);
  EXPECT_EQ(rec.Entries, std::vector<std::string>{"root:child"});  // only the Add under child
}

TEST_F(Node, AddCreatesTheRegisteredClassWithCaptionAndHandler) {
  TTreeCollection root(nullptr);
  TRecorder rec;
  root.SetonChange(rec.Handler("root"));
  TTreeCollection* item = root.Add("x", "TPlainDerived");
  EXPECT_EQ(item->ClassName(), "TPlainDerived");
  EXPECT_EQ(item->GetCaption(), "x");
  EXPECT_EQ(item->GetOnChange(), root.GetOnChange());
  EXPECT_EQ(item->GetCollection(), &root);

  // A node class that does not override InternalGetClass still creates base children.
  TTreeCollection* viaAdd = item->_Add();
  EXPECT_EQ(viaAdd->ClassName(), "TTreeCollection");
  // Unlike Add, _Add and SetCount do not pass the parent's handler on, although item has one.
  EXPECT_FALSE(Assigned(viaAdd->GetOnChange()));
  item->SetCount(2);
  EXPECT_FALSE(Assigned(item->GetItem(1)->GetOnChange()));

  TCountedNode counted(nullptr);
  EXPECT_EQ(counted._Add()->ClassName(), "TCountedNode");
}

TEST_F(Node, AddRefusesUnknownAndNonNodeClasses) {
  // With the class registered, the name is known to the registry, and the refusal has to come from
  // the class not being a node class. The message is the same in both cases.
  host::RegisterClass(TNotANode::StaticClass());
  TTreeCollection root(nullptr);
  EXPECT_THROW_MSG(root.Add("x", "TNoSuchClass"), ETreeCollectionError,
                   "Class TNoSuchClass not found");
  EXPECT_THROW_MSG(root.Add("x", "TNotANode"), ETreeCollectionError, "Class TNotANode not found");
  EXPECT_EQ(root.GetCount(), 0);
}

TEST_F(Node, FailedInsertionDuringConstructionLeavesNothingInTheParent) {
  struct TRaiser {
    void OnChange(TTreeCollection*) { throw std::runtime_error("handler failed"); }
  } raiser;
  TTreeCollection grand(nullptr);
  TTreeCollection* parent = grand.Add("p");
  // Both the insertion's report (to grand) and the removal's (to parent) raise.
  grand.SetonChange(Treecoll::TTreeCollectionOnChange::Bind<&TRaiser::OnChange>(&raiser));
  TCountedNode::gLive = 0;
  // The constructor inserts the node into parent before it throws. The new expression then
  // releases the node's memory, so a pointer left in parent would dangle. The handler's
  // runtime_error arrives as ETreeCollectionError.
  EXPECT_THROW_MSG(new TCountedNode(parent), ETreeCollectionError, "Unable Set Collection");
  EXPECT_EQ(parent->GetCount(), 0);
  EXPECT_EQ(TCountedNode::gLive, 0);
}

TEST_F(Node, SetCountGrowsWithCaptionsAndShrinksByDetachingLastFirst) {
  TCountedNode::gLive = 0;
  TCountedNode root(nullptr);
  root.SetCount(3);
  EXPECT_EQ(ChildCaptions(&root), "Item#0 Item#1 Item#2");
  EXPECT_EQ(root.GetItem(2)->ClassName(), "TCountedNode");  // created with _Add
  // Shrinking to a count above zero detaches nodes without freeing them, so these pointers take
  // them over first.
  std::unique_ptr<TTreeCollection> item2(root.GetItem(2)), item1(root.GetItem(1));

  TCountedNode::gChangedLog.clear();
  root.SetCount(1);
  // Detached last first, then the root's own end of batch.
  EXPECT_EQ(TCountedNode::gChangedLog,
            (std::vector<std::string>{"Item#2(all)", "Item#1(all)", "(item)"}));
  EXPECT_EQ(ChildCaptions(&root), "Item#0");
  EXPECT_EQ(item1->GetCollection(), nullptr);
  EXPECT_EQ(item2->GetCollection(), nullptr);
  EXPECT_EQ(TCountedNode::gLive, 4);  // root, Item#0 and the two detached nodes

  root.SetCount(1);
  EXPECT_EQ(ChildCaptions(&root), "Item#0");
  root.SetCount(3, [](int32_t Index, TTreeCollection* Item) {
    Item->SetCaption("n" + std::to_string(Index));
  });
  EXPECT_EQ(ChildCaptions(&root), "Item#0 n1 n2");
}

TEST_F(Node, SetCountZeroOrNegativeDestroysAllChildren) {
  for (int32_t count : {0, -5}) {
    TCountedNode::gLive = 0;
    {
      TCountedNode root(nullptr);
      root.SetCount(3);
      root.GetItem(0)->SetCount(2);
      // A count of zero or less destroys the children instead of detaching them: of the 6 nodes
      // (root, 3 children, 2 grandchildren) only root is left.
      root.SetCount(count);
      EXPECT_EQ(root.GetCount(), 0);
      EXPECT_EQ(TCountedNode::gLive, 1) << count;
    }
    EXPECT_EQ(TCountedNode::gLive, 0);
  }
}

TEST_F(Node, SetCountClosesItsBatchWhenTheProcedureRaises) {
  TTreeCollection root(nullptr);
  // The first call raises, after item 0 was inserted and before item 1 exists, which leaves a
  // count of 1.
  EXPECT_THROW(root.SetCount(2, [](int32_t, TTreeCollection*) { throw std::runtime_error("x"); }),
               std::runtime_error);
  // An update left open would keep reports from the children silenced after the failure.
  EXPECT_EQ(root.GetUpdateCount(), 0);
  EXPECT_EQ(root.GetCount(), 1);
}

TEST_F(Node, IndexedAccessOutsideTheListYieldsNil) {
  TTreeCollection root(nullptr);
  AddChildren(&root, {"a", "b"});
  EXPECT_EQ(root.GetItem(-1), nullptr);
  EXPECT_EQ(root.GetItem(2), nullptr);
  EXPECT_EQ(root.GetItem(1)->GetCaption(), "b");
}

TEST_F(Node, DestroyingFreesTheSubtreeAndDetachedNodesSurvive) {
  TCountedNode::gLive = 0;
  auto* root = new TCountedNode(nullptr);
  root->SetCount(3);
  root->GetItem(0)->SetCount(3);
  root->GetItem(0)->GetItem(1)->SetCount(2);
  TTreeCollection* detached = root->GetItem(1);
  detached->SetCount(2);
  detached->SetTreeCollection(nullptr);
  // One root, 3 children, 3 nodes under the first child, 2 under its second child and 2 under the
  // detached node: 1 + 3 + 3 + 2 + 2 = 11. After root is deleted, the detached node and its 2
  // children remain.
  EXPECT_EQ(TCountedNode::gLive, 11);
  delete root;
  EXPECT_EQ(TCountedNode::gLive, 3);
  delete detached;
  EXPECT_EQ(TCountedNode::gLive, 0);
}

TEST_F(Node, ChildDestructorsStartInTreeOrder) {
  static std::vector<std::string> order;
  struct TOrderNode : TTreeCollection {
    using TTreeCollection::TTreeCollection;
    ~TOrderNode() override { order.push_back(GetCaption()); }
  };
  order.clear();
  {
    TTreeCollection root(nullptr);
    auto* a = new TOrderNode(&root);
    a->SetCaption("a");
    auto* a1 = new TOrderNode(a);
    a1->SetCaption("a1");
    (new TOrderNode(a1))->SetCaption("a11");
    (new TOrderNode(a))->SetCaption("a2");
    (new TOrderNode(&root))->SetCaption("b");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a1", "a11", "a2", "b"}));
}

// A node that owns a tree of its own outside its subtree and deletes it in its destructor,
// noting how many counted nodes were left once that `delete` returned.
class TTreeOwningNode : public TCountedNode {
 public:
  using TCountedNode::TCountedNode;
  // The base destructor runs after this body, so the dying owner is still included in the number
  // noted here. Deleting a null Owned does nothing.
  ~TTreeOwningNode() override {
    delete Owned;
    gLiveAfterDelete.push_back(gLive);
  }
  TTreeCollection* Owned = nullptr;
  static inline std::vector<int> gLiveAfterDelete;
};

// A root of counted nodes: `Size` children, the first of which owns `Inner` when given.
TTreeCollection* MakeOwnedTree(int Size, TTreeCollection* Inner) {
  auto* root = new TCountedNode(nullptr);
  auto* first = new TTreeOwningNode(root);
  first->Owned = Inner;
  // Size counts the root and first too, so the loop starts at 2. An odd i goes under the child
  // added one step earlier: for i = 5 that is item 5 / 2 = 2, added at i = 4.
  for (int i = 2; i < Size; ++i) new TCountedNode(i % 2 == 0 ? root : root->GetItem(i / 2));
  return root;
}

TEST_F(Node, ADeleteInADestructorDestroysThatWholeTreeBeforeReturning) {
  // Nested twice: the node dying with its parent deletes a tree whose node deletes another.
  TTreeOwningNode::gLiveAfterDelete.clear();
  TCountedNode::gLive = 0;
  TTreeCollection* innermost = MakeOwnedTree(6, nullptr);
  TTreeCollection* inner = MakeOwnedTree(6, innermost);
  auto* root = new TCountedNode(nullptr);
  auto* dying = new TTreeOwningNode(new TCountedNode(root));
  dying->Owned = inner;
  new TCountedNode(dying);
  ASSERT_EQ(TCountedNode::gLive, 16);
  // The innermost owner notes its number first: 16 less the four nodes already counted off (root,
  // its child and the roots of both owned trees) is 12. The 5 remaining nodes of the innermost
  // tree leave 7, and the 5 of inner leave 2: dying and its child.
  delete root;
  EXPECT_EQ(TCountedNode::gLive, 0);
  // Each owner saw its own tree gone when its delete returned: what was left is only the
  // owners still running and the nodes waiting in the destructions around them.
  EXPECT_EQ(TTreeOwningNode::gLiveAfterDelete, (std::vector<int>{12, 7, 2}));
}

TEST_F(Node, ASiblingDeletedByADestructorDuringClearIsDestroyedOnce) {
  struct TSiblingDeleter : TCountedNode {
    using TCountedNode::TCountedNode;
    ~TSiblingDeleter() override { delete Victim; }
    TTreeCollection* Victim = nullptr;
  };
  TCountedNode::gLive = 0;
  {
    TCountedNode root(nullptr);
    // The deleter is the first child, so its destructor runs while the victim, a later sibling, is
    // still waiting to be destroyed. The victim has to drop out of the pending destruction, or it
    // would be destroyed a second time.
    auto* deleter = new TSiblingDeleter(&root);
    new TCountedNode(&root);
    deleter->Victim = new TCountedNode(&root);
    new TCountedNode(deleter->Victim);
    new TCountedNode(&root);
    ASSERT_EQ(TCountedNode::gLive, 6);
  }
  EXPECT_EQ(TCountedNode::gLive, 0);
}

TEST_F(Node, MillionNodeChainIsDestroyedWithoutRecursion) {
  // One nested destructor call per level could exhaust the stack at this depth; getting past the
  // reset is the whole check.
  auto root = MakeChain(1000000);
  root.reset();
  SUCCEED();
}

TEST_F(Node, IndexMatchesTheLinearSearchAfterEveryKindOfChange) {
  TTreeCollection root(nullptr);
  root.SetCount(8);
  auto check = [&root](const char* Step) {
    for (int32_t i = 0; i < root.GetCount(); ++i) {
      EXPECT_EQ(root.GetItem(i)->GetIndex(), i) << Step;
    }
  };
  check("built");
  std::unique_ptr<TTreeCollection> removed(root.GetItem(2));
  root.RemoveItem(removed.get());
  check("removed");
  root.Move(0, 5);
  check("moved");
  // Seven children are left, so 6 is the last valid position; an index outside the list would
  // change nothing and test nothing.
  root.Exchange(1, 6);
  check("exchanged");
  root.GetItem(3)->SetIndex(0);
  check("index set");
  root.AlphaSort(false);
  check("sorted");
  root.DeleteItem(root.GetItem(0));
  check("deleted");
  std::unique_ptr<TTreeCollection> detached(root.GetItem(2));
  detached->SetTreeCollection(nullptr);
  check("detached");
  // A node deleted directly takes itself out of its parent, and the positions after it must close
  // up.
  delete root.GetItem(1);
  check("destroyed");
}

}  // namespace
