//===- host/classes/Collection.cpp - TCollection and TCollectionItem ------===//
#include "host/classes/Collection.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "host/classes/Batch.h"

namespace host {

// Keeps a collection's list and its items' back pointers in step. Items join and leave through
// SetCollection or their destructor, which call InsertItem and RemoveItem, where FItems and
// FCollection change together. Such a change ends in Changed, which reaches the virtual Update
// only while FUpdateCount is 0, so nested batches give one report when the outermost ends.
TCollectionItem::TCollectionItem(TCollection* Collection) {
  SetCollection(Collection);
}

TCollectionItem::~TCollectionItem() {
  if (FCollection != nullptr) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == FCollection) return;
  if (FCollection != nullptr) FCollection->RemoveItem(this);
  if (Value != nullptr) Value->InsertItem(this);
}

int32_t TCollectionItem::GetIndex() const noexcept {
  if (FCollection == nullptr) return -1;
  const auto& items = FCollection->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  assert(it != items.end() && "an item's collection lists the item");
  return it == items.end() ? -1 : static_cast<int32_t>(it - items.begin());
}

TPersistent* TCollectionItem::GetOwner() {
  return FCollection;
}

void TCollectionItem::Changed(bool AllItems) {
  if (FCollection != nullptr && FCollection->FUpdateCount == 0) {
    FCollection->Update(AllItems ? nullptr : this);
  }
}

TCollection::~TCollection() {
  FUpdateCount = 1;  // no reports while dying
  Clear();
}

TCollectionItem* TCollection::GetItem(int32_t Index) const noexcept {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return FItems[static_cast<std::size_t>(Index)];
}

TCollectionItem* TCollection::Add() {
  return FItemClass.Create(this);
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  // Deleting an item runs its destructor, which takes it out of FItems; that is what ends the
  // loop.
  InBatch(*this, [&] {
    while (!FItems.empty()) delete FItems.back();
  });
}

void TCollection::Delete(int32_t Index) {
  delete GetItem(Index);
}

void TCollection::BeginUpdate() {
  ++FUpdateCount;
}

void TCollection::EndUpdate() {
  // With two nested batches the count goes 2, 1, 0 and only the second call reports; each call
  // needs an earlier BeginUpdate.
  if (--FUpdateCount == 0) Changed();
}

void TCollection::Assign(TPersistent* Source) {
  auto* source = As<TCollection>(Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  ReplaceInBatch(*this, *source, [&] {
    for (TCollectionItem* item : source->FItems) Add()->Assign(item);
  });
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // Numbers are not reused: after items 0, 1 and 2, deleting 1 and adding another gives 3.
  Item->FID = FNextID++;
  // Outside a batch this runs Update from within the item's base constructor, before the
  // constructors of derived item classes have run.
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  // From the back: `Clear` removes the last item first.
  auto it = std::find(FItems.rbegin(), FItems.rend(), Item);
  assert(it != FItems.rend() && Item->FCollection == this &&
         "an item leaves only the collection that lists it");
  // A reverse iterator's base is one past its element: for B in A, B, C, it.base() is at C and
  // next(it).base() at B.
  if (it != FItems.rend()) FItems.erase(std::next(it).base());
  Item->FCollection = nullptr;
  Changed();
}

}  // namespace host
