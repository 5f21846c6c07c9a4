//===- robustness/TreeAllocationTest.cpp - Building and reshaping trees when memory runs out -===//
//
// Every allocation of adding, inserting, counting up and sorting fails once in turn. Each run
// must end with an exception, leave a consistent tree whose batches are all closed, and leak
// nothing: the heap the thread holds after the tree is gone is what it held before.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Treecoll.h"
#include "host/classes/Batch.h"
#include "host/classes/ClassRegistry.h"
#include "robustness/FailEachAllocation.h"
#include "support/FailingAllocator.h"

namespace {

using Treecoll::TTreeCollection;

/// Each child names its parent and its index, and no batch is open.
void ExpectConsistent(TTreeCollection* Root) {
  for (TTreeCollection* n = Root; n != nullptr; n = n->GetNext()) {
    EXPECT_EQ(n->GetUpdateCount(), 0);
    for (int32_t i = 0; i < n->GetCount(); ++i) {
      EXPECT_EQ(n->GetItem(i)->GetCollection(), n);
      EXPECT_EQ(n->GetItem(i)->GetIndex(), i);
    }
  }
}

void Reshape(TTreeCollection* Root) {
  TTreeCollection* a = Root->Add("a");
  for (int i = 0; i < 40; ++i) a->Add(std::to_string(40 - i));
  a->Insert(3);
  a->GetItem(5)->SetCount(30);
  host::InBatchOpenedBy(
      *Root, [Root] { Root->BeginUpdateMinCapacity(100); }, [Root] { Root->SetCount(20); });
  Root->AlphaSort(true);
  a->GetItem(2)->SetTreeCollection(Root->GetItem(7));  // a new child list: growth
  (void)a->GetItemOnPath(a->GetPath() + ".17");
  (void)Root->GetItem(7)->GetItem(0)->GetIndexPath();
}

TEST(TreeAllocation, EveryFailedAllocationRaisesAndLeavesAConsistentTree) {
  host::RegisterClass(TTreeCollection::StaticClass());
  const int failures = quorvel_test::FailEachAllocation([](uint64_t k) {
    auto root = std::make_unique<TTreeCollection>(nullptr);
    const quorvel_test::TAttempt a = quorvel_test::Attempt(k, [&] { Reshape(root.get()); });
    ExpectConsistent(root.get());
    return a;
  });
  // Nodes made by Add come from the node pool, where it is built in: then the failures land in
  // child arrays, captions, names and the sort.
  EXPECT_GT(failures, 20);
}

// Re-parenting onto a node whose child list is full needs a larger list. When that growth
// fails, the node must stay where it was: detaching it first and then failing to insert it
// leaves a subtree that no tree owns (lost from the tree, and leaked).
TEST(TreeAllocation, FailedReparentingKeepsTheNodeInItsOldParent) {
  host::RegisterClass(TTreeCollection::StaticClass());
  TTreeCollection oldParent(nullptr);
  TTreeCollection newParent(nullptr);
  TTreeCollection* node = oldParent.Add("moving");
  node->Add("its child");
  for (int i = 0; i < 16; ++i) newParent.Add();  // the first 16 slots are full
  {
    quorvel_test::FailAllocationAt fail(0);
    EXPECT_ANY_THROW(node->SetTreeCollection(&newParent));
    EXPECT_TRUE(fail.Fired());
  }
  EXPECT_EQ(node->GetCollection(), &oldParent);
  EXPECT_EQ(oldParent.GetItem(0), node);
  EXPECT_EQ(newParent.GetCount(), 16);
}

}  // namespace
