//===- tree/Membership.cpp - Insertion, removal, re-parenting, batching and reports -===//
#include "treecoll/TreeNode.h"

#include <memory>
#include <utility>

#include "host/Consts.h"
#include "host/classes/Batch.h"
#include "host/system/BlockPool.h"
#include "tree/NodeInternals.h"
#include "tree/SubtreeWalk.h"

namespace Treecoll {

namespace {

// The capacity from which a child array grows as the list grows it.
constexpr int32_t kFirstFullArray = 16;

}  // namespace

void TTreeCollection::InsertItem(TTreeCollection* Item) {
  // Most nodes have a handful of children, and a node of a chain has one. A pool block is cut
  // to size and its free lists are the pool's own, so there the first arrays hold 1, 2, 4 and 8
  // children. A heap array starts at 4: starting heap arrays at 1 was measured to make every
  // later save take fresh pages in a process whose heap keeps large blocks (the chunks the
  // arrays outgrow stay among its free chunks). From 16 on the list's own growth takes over.
  const int32_t capacity = FList.Capacity();
  if (FList.Count() == capacity && capacity < kFirstFullArray) {
    const int32_t first = host::PoolServesHere() ? 1 : 4;
    FList.SetCapacity(capacity == 0 ? first : 2 * capacity);
  }
  const int32_t index = FList.Add(Item);
  if (index < 0) FList.Error(host::SListCapacityError, FList.Count());
  Item->FTreeCollection = this;
  Item->FID = FNextID;
  detail::TNodeInternals::ForgetOwner(*Item);  // the parent is the owner now
  Item->FIndexHint = index;
  // Identifiers only grow; after 2^31 insertions they wrap instead of overflowing.
  FNextID = static_cast<int32_t>(static_cast<uint32_t>(FNextID) + 1u);
  Changed(false);
}

void TTreeCollection::RemoveItem(TTreeCollection* Item) {
  DetachItem(Item, true);
}

void TTreeCollection::DetachItem(TTreeCollection* Item, bool KeepsOwner) {
  if (Item == nullptr || Item->FTreeCollection != this) return;
  const int32_t index = Item->GetIndex();
  if (index >= 0) {
    FList.Delete(index);
    RefreshIndexHints(index, FList.Count() - 1);
  }
  // A node that stays detached keeps this one as owner, for as long as this one lives.
  const auto detach = [&] {
    Item->FTreeCollection = nullptr;
    if (KeepsOwner) detail::TNodeInternals::NameOwner(*Item, this);
  };
  try {
    Item->Changed(true);
  } catch (...) {
    detach();
    throw;
  }
  detach();
}

bool TTreeCollection::IsSelfOrBelow(const TTreeCollection* Node) const noexcept {
  for (const TTreeCollection* n = this; n != nullptr; n = n->FTreeCollection) {
    if (n == Node) return true;
  }
  return false;
}

void TTreeCollection::SetTreeCollection(TTreeCollection* Value) {
  if (Value == FTreeCollection) return;
  // A node must never become its own ancestor.
  if (Value != nullptr && Value->IsSelfOrBelow(this)) {
    throw ETreeCollectionError(SUnableSetCollection);
  }
  if (Value != nullptr) {
    // Make room in the new parent first, so that a growth that fails leaves the node where it
    // was instead of detached and owned by nobody.
    Quorvellists::TQuorvelList& target = Value->FList;
    target.Expand();
    if (target.Count() == target.Capacity()) target.Error(host::SListCapacityError, target.Count());
  }
  if (FTreeCollection != nullptr && !FTreeCollection->FClearing) {
    FTreeCollection->DetachItem(this, Value == nullptr);
  }
  if (Value != nullptr) Value->InsertItem(this);
}

void TTreeCollection::DeleteItem(TTreeCollection* Item) {
  if (Item == nullptr || Item->FTreeCollection != this) return;
  host::InBatch(*this, [&] {
    DetachItem(Item, false);
    const std::unique_ptr<TTreeCollection> detached(Item);
    Item->Clear();
  });
}

int32_t TTreeCollection::GetIndex() const noexcept {
  if (FTreeCollection == nullptr) return -1;
  const Quorvellists::TQuorvelList& siblings = FTreeCollection->FList;
  if (siblings.Get(FIndexHint) != this) FIndexHint = siblings.IndexOf(this);
  return FIndexHint;
}

void TTreeCollection::RefreshIndexHints(int32_t From, int32_t To) noexcept {
  for (int32_t i = From; i <= To; ++i) GetItem(i)->FIndexHint = i;
}

void TTreeCollection::Changed(bool AllItems) {
  if (FTreeCollection != nullptr && FTreeCollection->FUpdateCount == 0) {
    FTreeCollection->Update(AllItems ? nullptr : this);
  }
}

void TTreeCollection::Update(TTreeCollection* Item) {
  const TTreeCollectionOnChange handler = GetOnChange();
  if (!Assigned(handler)) return;
  if (Item != nullptr) {
    handler(Item);
  } else if (FTreeCollection != nullptr) {
    handler(FTreeCollection);
  }
}

void TTreeCollection::BeginUpdate() {
  ++FUpdateCount;
}

void TTreeCollection::BeginUpdateMinCapacity(int32_t MinCapacity) {
  if (MinCapacity > FList.Capacity()) FList.SetCapacity(MinCapacity);
  BeginUpdate();
}

void TTreeCollection::EndUpdate() {
  --FUpdateCount;
  Changed(false);
}

void TTreeCollection::SetonChange(TTreeCollectionOnChange Value) noexcept {
  // Every node holding a handler made from a callable counts as one of its holders; `keep`
  // holds it through the walk so that replacing it by itself never lets it go.
  const TChangeHandler keep(Value);
  for (TTreeCollection* n = this; n != nullptr; n = detail::NextInPreOrder(n, this)) {
    if (!Assigned(Value) && n->FExtras.Get() == nullptr) continue;
    // Out of memory for the block ends the process here (see the header).
    TTreeCollectionOnChange& held = n->FExtras.Make().OnChange;
    detail::RetainHandler(Value);
    detail::ReleaseHandler(std::exchange(held, Value));
  }
}

}  // namespace Treecoll
