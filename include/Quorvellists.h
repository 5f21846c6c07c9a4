//===- Quorvellists.h - Pointer list, thread list and interface list -*- C++ -*-===//
//
// Unit Quorvellists: `TQuorvelList`, a growable array of untyped pointers whose index
// operations report a bad index through their result instead of raising; `MoveBytes`, an
// overlap-safe block copy; `EListError`; `TThreadList`, a pointer list behind a re-entrant
// lock; and `TInterfaceList`/`IInterfaceList`, a lock-protected list of counted interface
// references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host/System.h"

namespace Quorvellists {

/// The list unit's exception class.
QUORVEL_EXCEPTION(EListError, host::Exception);

/// Copies `Count` bytes from `Source` to `Dest`, correctly also when the ranges overlap. A
/// negative count, or a source equal to the destination, copies nothing.
void MoveBytes(const void* Source, void* Dest, int32_t Count) noexcept;

/// A comparison of two list entries for `TQuorvelList::Sort`: negative, zero or positive.
using TListSortCompare = int (*)(void* Item1, void* Item2);

/// The largest capacity a list may have.
inline constexpr int32_t MaxListSize = 134217727;

/// A growable array of untyped pointers in insertion order. The list owns its storage only,
/// never what the entries point to; nil entries are allowed.
///
/// Index operations never raise: a bad index gives False, nil or -1, or does nothing, and
/// leaves the list unchanged. When a full list cannot grow (the capacity would pass
/// `MaxListSize`, or an overriding `Grow` declines), `Add` returns -1 and `Insert` returns
/// False, and nothing is written.
class TQuorvelList : public host::TObject {
  QUORVEL_CLASS(TQuorvelList, host::TObject)

 public:
  TQuorvelList() = default;
  /// Calls `Clear` through dispatch.
  ~TQuorvelList() override;

  /// Appends `Item`; returns its index, or -1 when the list is full and cannot grow.
  int32_t Add(void* Item);
  /// Inserts `Item` at 0 <= `Index` <= `Count`; False for any other index or a full list.
  bool Insert(int32_t Index, void* Item);
  /// Deletes the entry at `Index`; the capacity stays.
  bool Delete(int32_t Index) noexcept;
  /// Deletes the first occurrence of `Item`; returns the index it had, or -1.
  int32_t Remove(void* Item) noexcept;
  /// The entry at `Index`, or nil outside the list.
  void* Get(int32_t Index) const noexcept {
    return static_cast<uint32_t>(Index) < static_cast<uint32_t>(FCount) ? FList[Index] : nullptr;
  }
  /// Replaces the entry at `Index`; does nothing outside the list.
  void Put(int32_t Index, void* Item) noexcept {
    if (static_cast<uint32_t>(Index) < static_cast<uint32_t>(FCount)) FList[Index] = Item;
  }
  void* First() const noexcept { return Get(0); }
  void* Last() const noexcept { return Get(FCount - 1); }
  /// Lowest index whose entry is `Item` (same pointer), or -1.
  int32_t IndexOf(const void* Item) const noexcept;
  /// Swaps two entries inside the list (also one with itself); False for a bad index.
  bool Exchange(int32_t Index1, int32_t Index2) noexcept;
  /// Moves one non-nil entry from `CurIndex` to `NewIndex`; the entries between shift one place
  /// towards the old position. False, list unchanged, for equal or bad indexes or a nil entry.
  bool Move(int32_t CurIndex, int32_t NewIndex);
  /// Grows the list when it is full; returns the list itself.
  TQuorvelList* Expand();
  /// Resizes the storage to exactly `NewCapacity` slots. Ignored below `Count`, above
  /// `MaxListSize` or equal to `Capacity`. Out of memory raises `std::bad_alloc` and changes
  /// nothing.
  void SetCapacity(int32_t NewCapacity);
  /// Sets the count; new entries are nil. Ignored when negative or above `MaxListSize`.
  void SetCount(int32_t NewCount);
  /// Empties the list and releases its storage.
  virtual void Clear();
  /// Removes every nil entry; the others keep their order.
  void Pack() noexcept;
  /// Sorts the entries with `Compare` (quicksort, not stable).
  void Sort(TListSortCompare Compare);

  /// Raises `EListError` with `Msg` formatted with `Data` (one integer placeholder).
  [[noreturn]] static void Error(const char* Msg, int32_t Data);

  int32_t Count() const noexcept { return FCount; }
  int32_t Capacity() const noexcept { return FCapacity; }
  /// The item array itself (nil while `Capacity` is 0), for code that works in place.
  void** List() const noexcept { return FList; }

 protected:
  /// Enlarges the capacity: by a quarter above 64 slots, else by 16.
  virtual void Grow();

 private:
  void** FList = nullptr;
  int32_t FCount = 0;
  int32_t FCapacity = 0;

  bool ensureRoom();
};

/// A `TQuorvelList` behind a re-entrant lock, shared between threads.
class TThreadList : public host::TObject {
  QUORVEL_CLASS(TThreadList, host::TObject)

 public:
  TThreadList();
  ~TThreadList() override;

  /// Appends `Item` unless it is already present.
  void Add(void* Item);
  /// Removes the first occurrence of `Item`, if any.
  void Remove(void* Item);
  /// Empties the inner list and releases its storage.
  void Clear();
  /// Enters the lock and returns the inner list; pair every call with `UnlockList`.
  TQuorvelList* LockList();
  /// Leaves the lock once.
  void UnlockList();

 private:
  std::recursive_mutex FLock;
  TQuorvelList* FList = nullptr;
};

}  // namespace Quorvellists
