//===- tests/tree/HandlerTest.cpp - Change handlers made from callables: calls and lifetime -===//
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TreeFixtures.h"

namespace {

using namespace treetest;
using Treecoll::TChangeHandler;
using Treecoll::TLevels;
using Treecoll::TTreeCollectionOnChange;

// A token whose expiry shows that the callable capturing it was destroyed.
struct TToken {
  std::shared_ptr<int> Owned = std::make_shared<int>(0);
  std::weak_ptr<int> Watch = Owned;
  // The callable: counts the reports it receives into the token it captured.
  std::function<void(TTreeCollection*)> Take() {
    return [token = std::exchange(Owned, nullptr)](TTreeCollection*) { ++*token; };
  }
  bool Alive() const { return !Watch.expired(); }
  int Reports() const { return Alive() ? *Watch.lock() : -1; }
};

int gFreeFunctionReports = 0;
void CountReport(TTreeCollection*) {
  ++gFreeFunctionReports;
}

TEST(CallableHandler, EveryKindOfCallableIsCalledWithTheReportingNode) {
  struct TView {
    std::vector<std::string> Seen;
    void Changed(TTreeCollection* Item) { Seen.push_back(Item->GetCaption()); }
  } view;
  std::vector<std::string> seen;
  gFreeFunctionReports = 0;
  TTreeCollection root(nullptr);
  TTreeCollection* parent = root.Add("P");  // an insertion under P is reported to the root

  root.SetonChange([&seen](TTreeCollection* Item) { seen.push_back(Item->GetCaption()); });
  parent->Add("a");
  root.SetonChange(std::function<void(TTreeCollection*)>(
      [&seen](TTreeCollection* Item) { seen.push_back("f:" + Item->GetCaption()); }));
  parent->Add("b");
  root.SetonChange(&CountReport);
  parent->Add("c");
  root.SetonChange(std::bind_front(&TView::Changed, &view));
  parent->Add("d");

  EXPECT_EQ(seen, (std::vector<std::string>{"P", "f:P"}));
  EXPECT_EQ(gFreeFunctionReports, 1);
  EXPECT_EQ(view.Seen, (std::vector<std::string>{"P"}));
}

TEST(CallableHandler, TheCallableLivesWhileAnyNodeHoldsIt) {
  TToken token;
  auto root = std::make_unique<TTreeCollection>(nullptr);
  root->SetonChange(token.Take());
  TTreeCollection* child = root->Add("child");  // Add shares the handler with the child
  child->Add("grandchild");
  EXPECT_EQ(token.Reports(), 1);  // the grandchild's insertion, reported by the child

  std::unique_ptr<TTreeCollection> detached = root->Detach(child);
  root.reset();
  ASSERT_TRUE(token.Alive()) << "the detached subtree still holds it";
  detached->GetFirstChild()->Add("x");
  EXPECT_EQ(token.Reports(), 2);

  detached->GetFirstChild()->SetonChange(TTreeCollectionOnChange());
  EXPECT_TRUE(token.Alive());
  detached.reset();
  EXPECT_FALSE(token.Alive());
}

TEST(CallableHandler, ReplacingOrCopyingHandlersCountsEveryHolder) {
  TToken token;
  TTreeCollection root(nullptr);
  root.SetCount(3);
  root.SetonChange(token.Take());
  root.SetonChange(root.GetOnChange());  // given to itself: kept
  TTreeCollection other(nullptr);
  other.SetonChange(root.GetOnChange());  // a second tree shares it
  root.SetonChange(TTreeCollectionOnChange());
  ASSERT_TRUE(token.Alive());
  other.SetCount(1);
  EXPECT_EQ(token.Reports(), 0);  // the children of a root report to no one
  TChangeHandler kept(other.GetOnChange());
  other.SetonChange(TTreeCollectionOnChange());
  ASSERT_TRUE(token.Alive()) << "a TChangeHandler holds it";
  kept.Method()(&root);
  EXPECT_EQ(token.Reports(), 1);
  kept = TChangeHandler();
  EXPECT_FALSE(token.Alive());
}

TEST(CallableHandler, AHandlerThatReplacesItselfWhileRunningFinishesSafely) {
  TTreeCollection root(nullptr);
  TTreeCollection* parent = root.Add("P");
  std::vector<std::string> log;
  root.SetonChange([&log, &root, tail = std::string(64, 'x')](TTreeCollection* Item) {
    root.SetonChange(TTreeCollectionOnChange());            // no node holds this callable any more
    log.push_back(Item->GetCaption() + tail.substr(0, 1));  // its captures still stand
  });
  parent->Add("a");
  parent->Add("b");
  EXPECT_EQ(log, std::vector<std::string>{"Px"});
}

TEST(CallableHandler, ALevelIndexGivesACallableBackAlive) {
  TToken token;
  TTreeCollection root(nullptr);
  TTreeCollection* a = root.Add("A");
  root.SetonChange(token.Take());
  {
    TLevels index(&root);  // every node now holds the index's handler instead
    a->Add("A1");
    ASSERT_TRUE(token.Alive());
    EXPECT_EQ(token.Reports(), 0);
  }
  a->Add("A2");
  EXPECT_EQ(token.Reports(), 1);
}

}  // namespace
