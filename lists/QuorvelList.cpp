//===- lists/QuorvelList.cpp - The growable pointer list ----------------===//
//
// The item array is a heap block resized with realloc, so growth keeps the entries without
// copying them one by one; a small list made where nodes come from the pool (a load, `Add`)
// takes a pool block instead, which is copied when it changes. `Capacity` changes only after
// the block was obtained.
#include "Quorvellists.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "host/SysUtils.h"
#include "host/system/BlockPool.h"
#include "lists/HoareSort.h"

namespace Quorvellists {

namespace {

std::size_t BytesFor(int32_t Entries) noexcept {
  return static_cast<std::size_t>(Entries) * sizeof(void*);
}

// A block for `Capacity` entries that holds the first `Count` of `Items` (a block for
// `OldCapacity` entries, or nil), which it replaces; nil for a capacity of 0.
void** ResizeItems(void** Items, int32_t Count, int32_t OldCapacity, int32_t Capacity) {
  void* pooled = Capacity == 0 ? nullptr : host::TakePoolBlock(BytesFor(Capacity));
  if (pooled == nullptr && !host::IsPoolBlock(Items)) {
    if (Capacity == 0) {
      std::free(Items);
      return nullptr;
    }
    void* grown = std::realloc(Items, BytesFor(Capacity));
    if (grown == nullptr) throw std::bad_alloc();
    return static_cast<void**>(grown);
  }
  void* moved = pooled;
  if (moved == nullptr && Capacity != 0) {
    moved = std::malloc(BytesFor(Capacity));
    if (moved == nullptr) throw std::bad_alloc();
  }
  if (Count != 0) std::memcpy(moved, Items, BytesFor(Count));
  if (!host::GivePoolBlock(Items, BytesFor(OldCapacity))) std::free(Items);
  return static_cast<void**>(moved);
}

}  // namespace

void MoveBytes(const void* Source, void* Dest, int32_t Count) noexcept {
  if (Count <= 0 || Source == Dest) return;
  std::memmove(Dest, Source, static_cast<size_t>(Count));
}

TQuorvelList::~TQuorvelList() {
  Clear();
}

bool TQuorvelList::EnsureRoom() {
  if (FCount == FCapacity) Grow();
  return FCount < FCapacity;
}

int32_t TQuorvelList::Add(void* Item) {
  if (!EnsureRoom()) return -1;
  FList[FCount] = Item;
  return FCount++;
}

bool TQuorvelList::Insert(int32_t Index, void* Item) {
  if (Index < 0 || Index > FCount) return false;
  if (!EnsureRoom()) return false;
  assert(FCount < FCapacity && "ensureRoom left room for one more entry");
  if (Index < FCount) {
    MoveBytes(&FList[Index], &FList[Index + 1],
              static_cast<int32_t>((FCount - Index) * sizeof(void*)));
  }
  FList[Index] = Item;
  ++FCount;
  return true;
}

bool TQuorvelList::Delete(int32_t Index) noexcept {
  if (static_cast<uint32_t>(Index) >= static_cast<uint32_t>(FCount)) return false;
  --FCount;
  if (Index < FCount) {
    MoveBytes(&FList[Index + 1], &FList[Index],
              static_cast<int32_t>((FCount - Index) * sizeof(void*)));
  }
  return true;
}

int32_t TQuorvelList::Remove(void* Item) noexcept {
  const int32_t index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

int32_t TQuorvelList::IndexOf(const void* Item) const noexcept {
  for (int32_t i = 0; i < FCount; ++i) {
    if (FList[i] == Item) return i;
  }
  return -1;
}

bool TQuorvelList::Exchange(int32_t Index1, int32_t Index2) noexcept {
  const auto count = static_cast<uint32_t>(FCount);
  if (static_cast<uint32_t>(Index1) >= count || static_cast<uint32_t>(Index2) >= count) {
    return false;
  }
  void* item = FList[Index1];
  FList[Index1] = FList[Index2];
  FList[Index2] = item;
  return true;
}

bool TQuorvelList::Move(int32_t CurIndex, int32_t NewIndex) noexcept {
  if (CurIndex == NewIndex) return false;
  void* item = Get(CurIndex);
  if (item == nullptr) return false;
  if (static_cast<uint32_t>(NewIndex) >= static_cast<uint32_t>(FCount)) return false;
  // Both indexes lie inside the list, so the entry can be shifted in place: Delete and Insert
  // without the chance of a failing growth in between.
  if (CurIndex < NewIndex) {
    MoveBytes(&FList[CurIndex + 1], &FList[CurIndex],
              static_cast<int32_t>((NewIndex - CurIndex) * sizeof(void*)));
  } else {
    MoveBytes(&FList[NewIndex], &FList[NewIndex + 1],
              static_cast<int32_t>((CurIndex - NewIndex) * sizeof(void*)));
  }
  FList[NewIndex] = item;
  return true;
}

TQuorvelList* TQuorvelList::Expand() {
  if (FCount == FCapacity) Grow();
  return this;
}

void TQuorvelList::Grow() {
  const int32_t delta = FCapacity > 64 ? FCapacity / 4 : 16;
  SetCapacity(FCapacity + delta);
}

void TQuorvelList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < FCount || NewCapacity > MaxListSize || NewCapacity == FCapacity) return;
  FList = ResizeItems(FList, FCount, FCapacity, NewCapacity);
  FCapacity = NewCapacity;
}

void TQuorvelList::SetCount(int32_t NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize) return;
  if (NewCount > FCapacity) SetCapacity(NewCount);
  assert(NewCount <= FCapacity && "the list has room for the new count before it is set");
  if (NewCount > FCount) {
    std::memset(&FList[FCount], 0, static_cast<size_t>(NewCount - FCount) * sizeof(void*));
  }
  FCount = NewCount;
}

void TQuorvelList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TQuorvelList::Pack() noexcept {
  // One pass that keeps the order of the non-nil entries; the result equals deleting the nil
  // entries one at a time from the end.
  int32_t kept = 0;
  for (int32_t i = 0; i < FCount; ++i) {
    if (FList[i] != nullptr) FList[kept++] = FList[i];
  }
  FCount = kept;
}

void TQuorvelList::Sort(TListSortCompare Compare) {
  if (FList == nullptr || FCount <= 0 || Compare == nullptr) return;
  detail::HoareSort(
      0, FCount - 1, [this](int32_t Index) { return FList[Index]; }, Compare,
      [this](int32_t Index1, int32_t Index2) { std::swap(FList[Index1], FList[Index2]); });
}

void TQuorvelList::Error(const char* Msg, int32_t Data) const {
  throw EListError(host::Format(Msg, {Data}));
}

}  // namespace Quorvellists
