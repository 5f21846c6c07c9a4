//===- tests/tree/DetachedOwnerTest.cpp - A detached node and the life of its former parent -===//
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TreeFixtures.h"

namespace {

using namespace treetest;

struct TDetachCase {
  const char* Name;
  std::function<TTreeCollection*(TTreeCollection&)> Detach;  // detaches one child of the parent
};

// A detached node names its former parent as owner while that parent lives; once the parent is
// destroyed (on its own, or with its own tree) nothing reaches it any more.
TEST(DetachedOwner, FormerParentIsNamedWhileItLivesAndForgottenWhenItGoes) {
  const TDetachCase cases[] = {
      {"RemoveItem",
       [](TTreeCollection& p) {
         TTreeCollection* x = p.GetItem(0);
         p.RemoveItem(x);
         return x;
       }},
      {"SetCount shrinking",
       [](TTreeCollection& p) {
         TTreeCollection* x = p.GetItem(1);
         p.SetCount(1);
         return x;
       }},
      {"SetTreeCollection(nullptr)",
       [](TTreeCollection& p) {
         TTreeCollection* x = p.GetItem(0);
         x->SetTreeCollection(nullptr);
         return x;
       }},
  };
  for (const TDetachCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool withTree : {false, true}) {
      auto top = std::make_unique<TTreeCollection>(nullptr);
      TTreeCollection* p = withTree ? top->Add("p") : top.get();
      p->Add("x");
      p->Add("y");
      std::unique_ptr<TTreeCollection> x(c.Detach(*p));
      EXPECT_EQ(x->GetOwner(), p);
      top.reset();
      EXPECT_EQ(x->GetOwner(), nullptr);
      EXPECT_EQ(x->GetPropName(), "");
      EXPECT_EQ(x->GetCollection(), nullptr);
    }
  }
}

// Several detached nodes and re-parented ones: each forgets or keeps its owner on its own, and
// one that goes first leaves its former parent's record of it behind.
TEST(DetachedOwner, EachNodeFollowsItsOwnLink) {
  auto p = std::make_unique<TTreeCollection>(nullptr);
  TTreeCollection q(nullptr);
  for (const char* caption : {"a", "b", "c", "d"}) p->Add(caption);
  std::unique_ptr<TTreeCollection> a(p->GetItem(0));
  std::unique_ptr<TTreeCollection> b(p->GetItem(1));
  TTreeCollection* c = p->GetItem(2);
  std::unique_ptr<TTreeCollection> d(p->GetItem(3));
  p->SetCount(2);  // detaches d and c
  p->RemoveItem(a.get());
  p->RemoveItem(b.get());
  c->SetTreeCollection(&q);  // attached again: its owner is its new parent
  a.reset();                 // leaves p's record first
  host::TPersistent other;
  d->SetOwner(&other);
  p.reset();
  EXPECT_EQ(b->GetOwner(), nullptr);
  EXPECT_EQ(c->GetOwner(), &q);
  EXPECT_EQ(d->GetOwner(), &other);
  c->SetTreeCollection(nullptr);
  delete c;
}

// An owner given to a node without parent is forgotten when that owner node goes, too.
TEST(DetachedOwner, OwnerNodeSetBySetOwnerIsForgottenWhenItGoes) {
  TTreeCollection x(nullptr);
  auto owner = std::make_unique<TTreeCollection>(nullptr);
  x.SetOwner(owner.get());
  EXPECT_EQ(x.GetOwner(), owner.get());
  owner.reset();
  EXPECT_EQ(x.GetOwner(), nullptr);
}

}  // namespace
