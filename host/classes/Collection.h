//===- host/classes/Collection.h - TCollection and TCollectionItem -*- C++ -*-===//
//
// A collection owns an ordered list of items, all created by the collection itself from its
// item class. An item's family constructor takes the collection it joins.
#pragma once

#include <cstdint>
#include <vector>

#include "host/classes/Persistent.h"

namespace host {

class TCollectionItem;
using TCollectionItemClass = TClassOf<TCollectionItem>;

class TCollection : public TPersistent {
  QUORVEL_CLASS(TCollection, TPersistent)

 public:
  /// A collection whose `Add` creates items of `ItemClass` (a `TCollectionItem` class that
  /// can be constructed).
  explicit TCollection(TCollectionItemClass ItemClass) noexcept : FItemClass(ItemClass) {}
  /// Destroys the items.
  ~TCollection() override;

  TCollectionItemClass ItemClass() const noexcept { return FItemClass; }
  int32_t GetCount() const noexcept { return static_cast<int32_t>(FItems.size()); }
  /// The item at `Index`; nil outside 0 to count minus 1.
  TCollectionItem* GetItem(int32_t Index) const noexcept;
  /// Creates an item of the item class as the last item; the collection owns it.
  TCollectionItem* Add();
  /// Destroys every item (one change report at the end).
  void Clear();
  /// Destroys the item at `Index`; nothing for a bad index.
  void Delete(int32_t Index);

  /// Batches changes: `Update` is called once when the last batch ends.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int32_t UpdateCount() const noexcept { return FUpdateCount; }

  /// Copies the items of another collection (each new item `Assign`ed from its source).
  void Assign(TPersistent* Source) override;

 protected:
  /// Told of a change of `Item`, or of the whole collection when nil; the base does nothing.
  virtual void Update(TCollectionItem* Item);
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);

  TCollectionItemClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int32_t FUpdateCount = 0;
  int32_t FNextID = 0;
};

class TCollectionItem : public TPersistent {
  QUORVEL_CLASS(TCollectionItem, TPersistent)

 public:
  using TFamilyArg = TCollection;

  /// Creates the item as the last item of `Collection` (nil: an item of no collection).
  explicit TCollectionItem(TCollection* Collection);
  /// Leaves the collection.
  ~TCollectionItem() override;

  TCollection* GetCollection() const noexcept { return FCollection; }
  /// Moves the item to the end of `Value` (nil: out of any collection).
  void SetCollection(TCollection* Value);
  /// The item's position in its collection, -1 without collection.
  int32_t GetIndex() const noexcept;
  /// The identifier the collection gave the item on insertion.
  int32_t ID() const noexcept { return FID; }
  /// The collection.
  TPersistent* GetOwner() override;

 protected:
  /// Reports a change of this item to its collection (all items when `AllItems`).
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int32_t FID = 0;
};

}  // namespace host
