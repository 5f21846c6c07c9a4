//===- tree/TreeNode.cpp - Construction, destruction, emptying and creating children -===//
//
// A subtree is destroyed without recursion per level. The outermost `Clear` on a thread runs
// a destruction loop; a node that dies with its parent does not clear its own children but
// pushes them on a thread-local pending chain (linked through their parent field, which no
// one reads while they wait), and the loop destroys them right after that node. Pushing in
// reverse index order makes the destructors start in tree order, as nested destruction would.
#include "treecoll/TreeNode.h"

#include <atomic>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/ClassRegistry.h"
#include "tree/NodeMemory.h"

namespace Treecoll {

namespace {

thread_local TTreeCollection* tPending = nullptr;
thread_local bool tDestroying = false;
std::atomic<TNodeGoingHook> gNodeGoingHook{nullptr};

void tellNodeGoing(TTreeCollection* Node, bool ChildrenOnly) noexcept {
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

void* TTreeCollection::operator new(std::size_t Size) {
  return detail::AllocateNode(Size);
}

void TTreeCollection::operator delete(void* Block, std::size_t Size) noexcept {
  detail::FreeNode(Block, Size);
}

TTreeCollection::~TTreeCollection() {
  FUpdateCount = 1;
  const bool diesWithParent =
      tDestroying && (FTreeCollection == nullptr || FTreeCollection->FClearing);
  if (!diesWithParent) tellNodeGoing(this, false);
  // A destructor cannot raise: a handler that raises while this node reports its end is cut
  // short, and the node still leaves its parent.
  try {
    if (diesWithParent) {
      deferChildren();
    } else {
      Clear();
    }
  } catch (...) {
  }
  FList.Clear();
  SetData(nullptr);
  try {
    SetTreeCollection(nullptr);  // RemoveItem unlinks the node also when its report raises
  } catch (...) {
  }
}

void TTreeCollection::deferChildren() noexcept {
  for (int32_t i = FList.Count() - 1; i >= 0; --i) {
    TTreeCollection* child = GetItem(i);
    child->FTreeCollection = tPending;
    tPending = child;
  }
  FList.Clear();
}

void TTreeCollection::destroyChildren() noexcept {
  FClearing = true;
  const bool outerLoop = !tDestroying;
  tDestroying = true;
  TTreeCollection* const before = tPending;
  for (int32_t i = 0; i < FList.Count(); ++i) {
    delete GetItem(i);
    while (tPending != before) {
      TTreeCollection* next = tPending;
      tPending = next->FTreeCollection;
      next->FTreeCollection = nullptr;
      delete next;
    }
  }
  if (outerLoop) tDestroying = false;
  FList.Clear();
  FClearing = false;
}

TNodeGoingHook SetNodeGoingHook(TNodeGoingHook Hook) noexcept {
  return gNodeGoingHook.exchange(Hook, std::memory_order_acq_rel);
}

void TTreeCollection::Clear() {
  if (FList.Count() == 0) return;
  tellNodeGoing(this, true);
  BeginUpdate();
  destroyChildren();  // cannot raise, so the batch below is always closed
  EndUpdate();
}

void TTreeCollection::SetCount(int32_t NewCount, TSetCountProc Proc) {
  if (Proc == nullptr) Proc = DefaultSetCountProc;
  BeginUpdate();
  try {
    const int32_t oldCount = GetCount();
    if (NewCount > oldCount) {
      FList.SetCapacity(NewCount);
      for (int32_t i = oldCount; i < NewCount; ++i) Proc(i, _Add());
    } else if (NewCount <= 0) {
      Clear();
    } else {
      for (int32_t i = oldCount - 1; i >= NewCount; --i) RemoveItem(GetItem(i));
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TTreeCollectionClass TTreeCollection::InternalGetClass() {
  return StaticClass();
}

TTreeCollection* TTreeCollection::_Add() {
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
  TTreeCollection* item = nodeClass.Create(this);
  item->SetCaption(Caption);
  if (const TTreeCollectionOnChange handler = GetOnChange(); Assigned(handler)) {
    item->SetonChange(handler);
  }
  return item;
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
