//===- tests/tree/TreeFixtures.h - Node classes and a recording handler for tree tests -===//
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Treecoll.h"
#include "host/classes/ClassRegistry.h"

namespace treetest {

using Treecoll::TTreeCollection;

/// Logs every report as "<handler owner>:<caption of the item>" ("nil" for no item). The
/// handlers are member functions bound to objects the recorder keeps, or, with `Callables`,
/// lambdas that capture what they log into.
class TRecorder {
 public:
  explicit TRecorder(bool Callables = false) : FCallables(Callables) {}

  struct THandler {
    std::string Owner;
    std::vector<std::string>* Log;
    void OnChange(TTreeCollection* Item) {
      Log->push_back(Owner + ":" + (Item != nullptr ? Item->GetCaption() : "nil"));
    }
  };

  /// A handler that logs under the name `Owner`; it lives as long as the recorder.
  Treecoll::TTreeCollectionOnChange Handler(const std::string& Owner) {
    FHandlers.push_back(THandler{Owner, &Entries});
    if (FCallables) {
      FCallableHandlers.emplace_back(
          [handler = FHandlers.back()](TTreeCollection* Item) mutable { handler.OnChange(Item); });
      return FCallableHandlers.back().Method();
    }
    return Treecoll::TTreeCollectionOnChange::Bind<&THandler::OnChange>(&FHandlers.back());
  }

  std::vector<std::string> Entries;

 private:
  bool FCallables;
  std::deque<THandler> FHandlers;
  std::deque<Treecoll::TChangeHandler> FCallableHandlers;
};

/// Counts live instances and logs the `Changed` calls it receives.
class TCountedNode : public TTreeCollection {
  QUORVEL_CLASS(TCountedNode, Treecoll::TTreeCollection)

 public:
  explicit TCountedNode(TTreeCollection* ACollection) : TTreeCollection(ACollection) { ++gLive; }
  ~TCountedNode() override { --gLive; }
  Treecoll::TTreeCollectionClass InternalGetClass() override { return StaticClass(); }
  void Changed(bool AllItems) override {
    gChangedLog.push_back(GetCaption() + (AllItems ? "(all)" : "(item)"));
    TTreeCollection::Changed(AllItems);
  }

  static inline int gLive = 0;
  static inline std::vector<std::string> gChangedLog;
};

/// A derived class that keeps the base `InternalGetClass`.
class TPlainDerived : public TTreeCollection {
  QUORVEL_CLASS(TPlainDerived, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
};

/// Registers the tree classes the tests name by class name.
inline void RegisterTestClasses() {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TCountedNode::StaticClass());
  host::RegisterClass(TPlainDerived::StaticClass());
}

/// Appends children with the given captions to `Parent` (base class, no handler copied).
inline void AddChildren(TTreeCollection* Parent, std::initializer_list<const char*> Captions) {
  for (const char* caption : Captions) (new TTreeCollection(Parent))->SetCaption(caption);
}

/// The captions of the children of `Node`, joined by spaces.
inline std::string ChildCaptions(const TTreeCollection* Node) {
  std::string out;
  for (int32_t i = 0; i < Node->GetCount(); ++i) {
    if (i > 0) out += ' ';
    out += Node->GetItem(i)->GetCaption();
  }
  return out;
}

/// A chain of `Length` nodes below a new root, built with `Add`.
inline std::unique_ptr<TTreeCollection> MakeChain(int Length) {
  auto root = std::make_unique<TTreeCollection>(nullptr);
  TTreeCollection* node = root.get();
  for (int i = 0; i < Length; ++i) node = node->Add("c");
  return root;
}

}  // namespace treetest
