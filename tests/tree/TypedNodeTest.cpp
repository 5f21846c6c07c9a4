//===- tests/tree/TypedNodeTest.cpp - Typed children, checked downcasts, self-registration, owned
// detaches -===//
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "TreeFixtures.h"
#include "host/Classes.h"

namespace {

using namespace treetest;

// Registered with the host by its declaration alone: no test calls RegisterClass for it.
class TSelfRegistered : public TCountedNode {
  QUORVEL_NODE_CLASS(TSelfRegistered, TCountedNode)

 public:
  using TCountedNode::TCountedNode;
};

// Never registered anywhere.
class TUnregistered : public TTreeCollection {
  QUORVEL_CLASS(TUnregistered, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
};

// Without a class record of its own it would pass for its base in every class test.
struct TNoRecord : TTreeCollection {
  using TTreeCollection::TTreeCollection;
};
static_assert(Treecoll::NodeClass<TSelfRegistered>);
static_assert(!Treecoll::NodeClass<TNoRecord>);
static_assert(!Treecoll::NodeClass<host::TPersistent>);

class TypedNode : public testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    TCountedNode::gLive = 0;
  }
};

TEST_F(TypedNode, TypedAddAndInsertMakeThatClassWithCaptionAndHandler) {
  TRecorder rec;
  TTreeCollection root(nullptr);
  TTreeCollection* parent = root.Add("P");
  root.SetonChange(rec.Handler("root"));
  TUnregistered* a = parent->Add<TUnregistered>("a");
  TSelfRegistered* b = parent->Insert<TSelfRegistered>(0, "b");
  EXPECT_EQ(a->ClassName(), "TUnregistered");
  EXPECT_EQ(b->ClassName(), "TSelfRegistered");
  EXPECT_EQ(ChildCaptions(parent), "b a");
  EXPECT_EQ(b->GetOnChange(), root.GetOnChange());
  EXPECT_EQ(b->GetCollection(), parent);
  EXPECT_EQ(TCountedNode::gLive, 1);
  EXPECT_EQ(parent->Insert<TUnregistered>(9, "c")->GetIndex(), 2);  // no such position: last
}

TEST_F(TypedNode, ADeclaredNodeClassIsFoundByNameAndReadBack) {
  EXPECT_EQ(host::GetClass("TSelfRegistered"), TSelfRegistered::StaticClass());
  TTreeCollection root(nullptr);
  root.Add("x", "TSelfRegistered");
  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(&root, &stream);
  stream.SetPosition(0);
  TTreeCollection copy(nullptr);
  Treecoll::ReadCollectionFromStream(&copy, &stream);
  EXPECT_NE(copy.GetFirstChild()->As<TSelfRegistered>(), nullptr);
}

TEST_F(TypedNode, CheckedDowncastsGiveNilForOtherClasses) {
  TTreeCollection root(nullptr);
  TTreeCollection* self = root.Add<TSelfRegistered>("s");
  TTreeCollection* plain = root.Add("p");
  EXPECT_EQ(self->As<TSelfRegistered>(), self);
  EXPECT_EQ(self->As<TCountedNode>(), self);  // a base class
  EXPECT_EQ(plain->As<TSelfRegistered>(), nullptr);
  EXPECT_EQ(root.FindItem<TSelfRegistered>(self->GetID()), self);
  EXPECT_EQ(root.FindItem<TSelfRegistered>(plain->GetID()), nullptr);
  EXPECT_EQ(root.FindItem<TSelfRegistered>(99), nullptr);
  const TTreeCollection& constRoot = root;
  const TSelfRegistered* found = constRoot.FindItem<TSelfRegistered>(0);
  EXPECT_EQ(found, self);
}

TEST_F(TypedNode, DetachHandsTheChildOverAsRemoveItemLeavesIt) {
  TTreeCollection root(nullptr);
  TTreeCollection* x = root.Add<TCountedNode>("x");
  x->SetCount(2);
  const int32_t id = x->GetID();
  std::unique_ptr<TTreeCollection> taken = root.Detach(x);
  ASSERT_EQ(taken.get(), x);
  EXPECT_EQ(root.GetCount(), 0);
  EXPECT_EQ(x->GetCollection(), nullptr);
  EXPECT_EQ(x->GetID(), id);
  EXPECT_EQ(x->GetCount(), 2);
  EXPECT_EQ(root.Detach(x), nullptr);  // no longer a child
  EXPECT_EQ(root.Detach(nullptr), nullptr);
  taken.reset();
  EXPECT_EQ(TCountedNode::gLive, 0);
}

TEST_F(TypedNode, SetCountDetachHandsOverWhatSetCountWouldLeaveDetached) {
  TCountedNode root(nullptr);
  EXPECT_TRUE(root.SetCountDetach(4).empty());
  EXPECT_EQ(ChildCaptions(&root), "Item#0 Item#1 Item#2 Item#3");
  std::vector<std::unique_ptr<TTreeCollection>> taken = root.SetCountDetach(1);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0]->GetCaption(), "Item#3");  // last first, as SetCount detaches
  EXPECT_EQ(taken[2]->GetCaption(), "Item#1");
  EXPECT_EQ(taken[2]->GetCollection(), nullptr);
  EXPECT_EQ(TCountedNode::gLive, 5);
  taken.clear();
  EXPECT_EQ(TCountedNode::gLive, 2);
  EXPECT_TRUE(root.SetCountDetach(0).empty());  // 0 destroys, as SetCount does
  EXPECT_EQ(TCountedNode::gLive, 1);
}

TEST_F(TypedNode, SetCountDetachLosesNoNodeWhenAReportRaises) {
  TCountedNode root(nullptr);
  TTreeCollection* parent = root.Add<TCountedNode>("P");
  parent->SetCount(3);
  // The batch's end is reported to the root's handler, after the detaches: the nodes taken
  // are then the caller's only hold on them, and they go with the exception.
  root.SetonChange([](TTreeCollection*) { throw std::runtime_error("handler"); });
  EXPECT_THROW(parent->SetCountDetach(1), std::runtime_error);
  EXPECT_EQ(parent->GetCount(), 1);
  EXPECT_EQ(parent->GetUpdateCount(), 0);
  EXPECT_EQ(TCountedNode::gLive, 3);
}

}  // namespace
