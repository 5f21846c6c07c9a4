//===- tree/TreeNode.cpp - Construction, destruction, emptying and creating children -===//
//
// A subtree is destroyed without recursion per level. `Clear` runs a destruction loop; a node
// that dies with its parent does not clear its own children but pushes them on a thread-local
// pending chain (linked through their parent field, which no one reads while they wait), and
// the loop destroys them right after that node. Pushing in reverse index order makes the
// destructors start in tree order, as nested destruction would.
//
// Only the node a loop is deleting right now dies with its parent. Any other node deleted
// meanwhile (a destructor that deletes a tree of its own) clears its children with a loop of
// its own, which ends where its part of the pending chain ends, so every `delete` has
// destroyed its whole subtree when it returns, at any nesting; a sibling deleted that way
// leaves an empty slot that the parent's loop steps over.
#include "treecoll/TreeNode.h"

#include <atomic>
#include <utility>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Batch.h"
#include "host/classes/ClassRegistry.h"
#include "host/system/BlockPool.h"

namespace Treecoll {

namespace {

thread_local TTreeCollection* gPending = nullptr;
// The node the innermost destruction loop is deleting.
thread_local const TTreeCollection* gDyingWithParent = nullptr;

// Deletes `Node` as one that dies with its parent, then gives the mark back to the loop
// around, whose own node may still be running its destructor.
void DeleteWithParent(TTreeCollection* Node) noexcept {
  const TTreeCollection* const outer = std::exchange(gDyingWithParent, Node);
  delete Node;
  gDyingWithParent = outer;
}
std::atomic<TNodeGoingHook> gNodeGoingHook{nullptr};

void TellNodeGoing(TTreeCollection* Node, bool ChildrenOnly) noexcept {
  if (const TNodeGoingHook hook = gNodeGoingHook.load(std::memory_order_acquire)) {
    try {
      hook(Node, ChildrenOnly);
    } catch (...) {
    }
  }
}

void DefaultSetCountProc(int32_t Index, TTreeCollection* Item) {
  if (Item != nullptr) Item->SetCaption("Item#" + host::IntToStr(Index));
}

}  // namespace

TTreeCollection::TTreeCollection(TTreeCollection* ACollection) {
  if (ACollection == nullptr) return;
  try {
    ACollection->InsertItem(this);
  } catch (...) {
    // An unfinished object gets no destructor call, so take it out of the parent here;
    // RemoveItem unlinks the node also when its own report raises.
    try {
      if (FTreeCollection != nullptr) FTreeCollection->RemoveItem(this);
    } catch (...) {
    }
    throw ETreeCollectionError(SUnableSetCollection);
  }
}

TTreeCollection::~TTreeCollection() {
  FUpdateCount = 1;
  const bool diesWithParent = gDyingWithParent == this;
  if (!diesWithParent) TellNodeGoing(this, false);
  // A destructor cannot raise: a handler that raises while this node reports its end is cut
  // short, and the node still leaves its parent.
  try {
    if (diesWithParent) {
      DeferChildren();
    } else {
      Clear();
    }
  } catch (...) {
  }
  FList.Clear();
  SetData(nullptr);
  // Deleted while its parent clears, but not by the parent's loop (a sibling's destructor
  // deleted it): the slot is emptied so that the loop does not meet the node again.
  if (!diesWithParent && FTreeCollection != nullptr && FTreeCollection->FClearing) {
    FTreeCollection->FList.Put(GetIndex(), nullptr);
    FTreeCollection = nullptr;
  }
  try {
    SetTreeCollection(nullptr);  // RemoveItem unlinks the node also when its report raises
  } catch (...) {
  }
}

void TTreeCollection::DeferChildren() noexcept {
  for (int32_t i = FList.Count() - 1; i >= 0; --i) {
    TTreeCollection* child = GetItem(i);
    child->FTreeCollection = gPending;
    gPending = child;
  }
  FList.Clear();
}

void TTreeCollection::DestroyChildren() noexcept {
  FClearing = true;
  TTreeCollection* const before = gPending;
  for (int32_t i = 0; i < FList.Count(); ++i) {
    if (TTreeCollection* child = GetItem(i)) DeleteWithParent(child);
    while (gPending != before) {
      TTreeCollection* next = gPending;
      gPending = next->FTreeCollection;
      next->FTreeCollection = nullptr;
      DeleteWithParent(next);
    }
  }
  FList.Clear();
  FClearing = false;
}

TNodeGoingHook SetNodeGoingHook(TNodeGoingHook Hook) noexcept {
  return gNodeGoingHook.exchange(Hook, std::memory_order_acq_rel);
}

void TTreeCollection::Clear() {
  if (FList.Count() == 0) return;
  TellNodeGoing(this, true);
  host::InBatch(*this, [&] { DestroyChildren(); });
  host::TrimPool();
}

void TTreeCollection::SetCount(int32_t NewCount, TSetCountProc Proc) {
  SetCountTaking(NewCount, Proc, nullptr);
}

std::vector<std::unique_ptr<TTreeCollection>> TTreeCollection::SetCountDetach(int32_t NewCount,
                                                                              TSetCountProc Proc) {
  std::vector<std::unique_ptr<TTreeCollection>> taken;
  SetCountTaking(NewCount, Proc, &taken);
  return taken;
}

void TTreeCollection::SetCountTaking(int32_t NewCount, TSetCountProc Proc,
                                     std::vector<std::unique_ptr<TTreeCollection>>* Taken) {
  if (Proc == nullptr) Proc = DefaultSetCountProc;
  host::InBatch(*this, [&] {
    const int32_t oldCount = GetCount();
    if (NewCount > oldCount) {
      FList.SetCapacity(NewCount);
      for (int32_t i = oldCount; i < NewCount; ++i) Proc(i, _Add());
    } else if (NewCount <= 0) {
      Clear();
    } else {
      if (Taken != nullptr)
        Taken->reserve(Taken->size() + static_cast<size_t>(oldCount - NewCount));
      for (int32_t i = oldCount - 1; i >= NewCount; --i) {
        TTreeCollection* item = GetItem(i);
        // Taken first: RemoveItem detaches the child also when its report raises.
        if (Taken != nullptr) Taken->emplace_back(item);
        RemoveItem(item);
      }
    }
  });
}

TTreeCollectionClass TTreeCollection::InternalGetClass() {
  return StaticClass();
}

// Children made by the node come from the pool, as loaded ones do: a tree is built of many.
TTreeCollection* TTreeCollection::_Add() {
  const host::TPooledBlocks pooled;
  return InternalGetClass().Create(this);
}

TTreeCollection* TTreeCollection::Add(const std::string& Caption, std::string_view ClassName) {
  host::TClass found = nullptr;
  try {
    found = host::FindClass(ClassName);
  } catch (const host::Exception&) {
    found = nullptr;
  }
  // A registered class that is not a node class is as unknown to the tree as no class.
  const TTreeCollectionClass nodeClass(found);
  if (!nodeClass.CanCreate()) {
    throw ETreeCollectionError(host::Format(host::SClassNotFound, {ClassName}));
  }
  return AddChild(nodeClass, Caption);
}

TTreeCollection* TTreeCollection::AddChild(TTreeCollectionClass Class, const std::string& Caption) {
  TTreeCollection* item = nullptr;
  {
    const host::TPooledBlocks pooled;
    item = Class.Create(this);
  }
  item->SetCaption(Caption);
  if (const TTreeCollectionOnChange handler = GetOnChange(); Assigned(handler)) {
    item->SetonChange(handler);
  }
  return item;
}

std::unique_ptr<TTreeCollection> TTreeCollection::Detach(TTreeCollection* Item) {
  if (Item == nullptr || Item->FTreeCollection != this) return nullptr;
  std::unique_ptr<TTreeCollection> taken(Item);
  RemoveItem(Item);  // detaches also when the report raises; then the node is destroyed
  return taken;
}

std::string TTreeCollection::GetDisplayName() {
  return ClassName();
}

bool TTreeCollection::IsList() {
  return false;
}

void RegisterTreeCollectionWithHost() {
  host::RegisterClass(TTreeCollection::StaticClass());
}

}  // namespace Treecoll
