//===- Quorvellists.h - Pointer list, thread list and interface list -*- C++ -*-===//
//
// Unit Quorvellists: `TQuorvelList`, a growable array of untyped pointers whose index
// operations report a bad index through their result instead of raising; `MoveBytes`, an
// overlap-safe block copy; `EListError`; `TThreadList`, a pointer list behind a re-entrant
// lock; and `TInterfaceList`/`IInterfaceList`, a lock-protected list of counted interface
// references.
//
// Locks take part in C++'s lock handling: a `TThreadList`, an `IInterfaceList` and a
// `TInterfaceList` each have `lock`/`unlock`, so `std::scoped_lock guard(list);` or
// `std::unique_lock` holds them for a block and leaves them on every path, and
// `TThreadList::Locked()` gives a guard that holds the lock and hands out the inner list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "host/System.h"

namespace Quorvellists {

/// The list unit's exception class.
QUORVEL_EXCEPTION(EListError, host::Exception);

/// Copies `Count` bytes from `Source` to `Dest`, correctly also when the ranges overlap. A
/// negative count, or a source equal to the destination, copies nothing.
void MoveBytes(const void* Source, void* Dest, int32_t Count) noexcept;

/// A comparison of two list entries for `TQuorvelList::Sort`: negative when `Item1` sorts
/// before `Item2`, zero when they are equal, positive when it sorts after.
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
///
/// Growth: a full list grows by 16 slots up to 64 and by a quarter above, so the capacities
/// from empty are 16, 32, 48, 64, 80, 100, 125, 156, ...
class TQuorvelList : public host::TObject {
  QUORVEL_CLASS(TQuorvelList, host::TObject)

 public:
  TQuorvelList() = default;
  /// Releases the storage. C++ runs only this class's `Clear` here, not an override: a derived
  /// class whose `Clear` must run on destruction calls it in its own destructor.
  ~TQuorvelList() override;

  /// Appends `Item`; returns its index, or -1 when the list is full and cannot grow.
  int32_t Add(void* Item);
  /// Inserts `Item` at 0 <= `Index` <= `Count` (`Count` appends), shifting the entries from
  /// `Index` on up one place. False, list unchanged, for any other index or a full list.
  bool Insert(int32_t Index, void* Item);
  /// Deletes the entry at `Index`, shifting the later entries down; the capacity stays and the
  /// pointer is not freed. False for an index outside the list.
  bool Delete(int32_t Index) noexcept;
  /// Deletes the first occurrence of `Item`; returns the index it had, or -1.
  int32_t Remove(void* Item) noexcept;
  /// The entry at `Index`, or nil outside the list (a nil entry also gives nil).
  void* Get(int32_t Index) const noexcept {
    return static_cast<uint32_t>(Index) < static_cast<uint32_t>(FCount) ? FList[Index] : nullptr;
  }
  /// Replaces the entry at `Index`; does nothing outside the list.
  void Put(int32_t Index, void* Item) noexcept {
    if (static_cast<uint32_t>(Index) < static_cast<uint32_t>(FCount)) FList[Index] = Item;
  }
  /// `Get(0)`: nil on an empty list.
  void* First() const noexcept { return Get(0); }
  /// `Get(Count - 1)`: nil on an empty list.
  void* Last() const noexcept { return Get(FCount - 1); }
  /// Lowest index whose entry is `Item` (same pointer), or -1.
  int32_t IndexOf(const void* Item) const noexcept;
  /// Swaps two entries inside the list (also one with itself); False for a bad index.
  bool Exchange(int32_t Index1, int32_t Index2) noexcept;
  /// Moves one non-nil entry from `CurIndex` to `NewIndex`; the entries between shift one place
  /// towards the old position. False, list unchanged, for equal or bad indexes or a nil entry.
  bool Move(int32_t CurIndex, int32_t NewIndex) noexcept;
  /// Grows the list when it is full; returns the list itself.
  TQuorvelList* Expand();
  /// Resizes the storage to exactly `NewCapacity` slots; added slots are not cleared. Ignored
  /// below `Count`, above `MaxListSize` or equal to `Capacity`; 0 releases the storage. Out of
  /// memory raises `std::bad_alloc` and changes nothing.
  void SetCapacity(int32_t NewCapacity);
  /// Sets the count; entries brought into the list are nil, and a lower count frees nothing.
  /// Ignored when negative or above `MaxListSize`. Out of memory raises `std::bad_alloc` and
  /// changes nothing.
  void SetCount(int32_t NewCount);
  /// Empties the list and releases its storage.
  virtual void Clear();
  /// Removes every nil entry; the others keep their order.
  void Pack() noexcept;
  /// Sorts the entries with `Compare`, always called as (entry, pivot); a quicksort, not
  /// stable. A comparison that is not consistent leaves the entries in some order but never
  /// makes the sort read outside the list. A nil `Compare` does nothing; an exception from
  /// `Compare` passes through and leaves the entries permuted.
  void Sort(TListSortCompare Compare);

  /// Raises `EListError` with `Msg` formatted with `Data` (`Msg` has one integer placeholder).
  /// It uses no state of the list. Overridable; the callers of this library stop their work
  /// when an override returns instead of raising.
  virtual void Error(const char* Msg, int32_t Data) const;

  int32_t Count() const noexcept { return FCount; }
  int32_t Capacity() const noexcept { return FCapacity; }
  /// The item array itself (nil while `Capacity` is 0), for code that works in place; valid
  /// until the next change of capacity.
  void** List() const noexcept { return FList; }

 protected:
  /// Enlarges the capacity by the growth rule through `SetCapacity`. An override may decline
  /// by leaving the capacity as it is.
  virtual void Grow();

 private:
  void** FList = nullptr;
  int32_t FCount = 0;
  int32_t FCapacity = 0;

  bool EnsureRoom();
};

/// A `TQuorvelList` behind a re-entrant lock, shared between threads. Every operation runs
/// under the lock; a thread holding it (through `LockList`) may call every operation again.
/// Nothing of it raises but out of memory.
class TLockedList;

class TThreadList : public host::TObject {
  QUORVEL_CLASS(TThreadList, host::TObject)

 public:
  TThreadList();
  /// Waits for the lock, then frees the inner list. No thread may use the list afterwards.
  ~TThreadList() override;

  /// Appends `Item` unless it is already present (a duplicate is ignored silently).
  void Add(void* Item);
  /// Removes the first occurrence of `Item`, if any.
  void Remove(void* Item);
  /// Empties the inner list and releases its storage.
  void Clear();
  /// Enters the lock and returns the inner list, the very list the other operations work on.
  /// Pair every call with `UnlockList` (on every path).
  TQuorvelList* LockList();
  /// Leaves the lock once; the calling thread must hold it.
  void UnlockList();

  /// Holds the lock until the guard goes and gives the inner list through it:
  /// `auto locked = list.Locked(); locked->Add(p);`.
  TLockedList Locked();
  /// Enters the lock (`LockList` without the list), for `std::scoped_lock` and its kin.
  void lock() { FLock.lock(); }
  bool try_lock() { return FLock.try_lock(); }
  void unlock() { FLock.unlock(); }

 private:
  std::recursive_mutex FLock;
  std::unique_ptr<TQuorvelList> FList;
};

/// Holds the lock of a `TThreadList` while it lives and gives access to the inner list, so
/// that no path can leave the lock held.
class TLockedList {
 public:
  explicit TLockedList(TThreadList& Owner) : FOwner(Owner), FList(*Owner.LockList()) {}
  TLockedList(const TLockedList&) = delete;
  TLockedList& operator=(const TLockedList&) = delete;
  ~TLockedList() { FOwner.UnlockList(); }

  TQuorvelList* operator->() const noexcept { return &FList; }
  TQuorvelList& operator*() const noexcept { return FList; }

 private:
  TThreadList& FOwner;
  TQuorvelList& FList;
};

inline TLockedList TThreadList::Locked() {
  return TLockedList(*this);
}

/// A list of counted interface references, itself reference-counted. Methods in slot order
/// after those of `IUnknown`. Arguments stay counted by their caller; results are new
/// references held by the caller.
class IInterfaceList : public host::IUnknown {
 public:
  static constexpr host::TGUID IID{
      0x285DEA8A, 0xB865, 0x11D1, {0xAA, 0xA7, 0x00, 0xC0, 0x4F, 0xB1, 0x7A, 0x72}};

  virtual host::TInterfacePtr<host::IUnknown> Get(int32_t Index) = 0;
  virtual int32_t GetCapacity() = 0;
  virtual int32_t GetCount() = 0;
  virtual void Put(int32_t Index, host::IUnknown* Item) = 0;
  virtual void SetCapacity(int32_t NewCapacity) = 0;
  virtual void SetCount(int32_t NewCount) = 0;
  virtual void Clear() = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void Exchange(int32_t Index1, int32_t Index2) = 0;
  virtual host::TInterfacePtr<host::IUnknown> First() = 0;
  virtual int32_t IndexOf(host::IUnknown* Item) = 0;
  virtual int32_t Add(host::IUnknown* Item) = 0;
  virtual void Insert(int32_t Index, host::IUnknown* Item) = 0;
  virtual host::TInterfacePtr<host::IUnknown> Last() = 0;
  virtual int32_t Remove(host::IUnknown* Item) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;

  /// The entry at `Index` as a counted reference to its interface `I`; nil for a nil entry
  /// or one that does not answer `I`. A bad index raises as `Get` does.
  template <class I>
  host::TInterfacePtr<I> Get(int32_t Index) {
    const host::TInterfacePtr<host::IUnknown> item = Get(Index);
    void* found = nullptr;
    if (!item || item->QueryInterface(I::IID, &found) != host::S_OK) return nullptr;
    return host::TInterfacePtr<I>::Adopt(static_cast<I*>(found));
  }
  /// `Lock` and `Unlock` under their standard names, for `std::scoped_lock` and its kin.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 protected:
  ~IInterfaceList() = default;
};

/// The implementation of `IInterfaceList`: interface references in a `TThreadList`, one
/// counted reference held for every non-nil entry. Every operation runs under the inner list's
/// re-entrant lock and leaves it on every path. The object destroys itself when the last
/// counted reference to it goes, so it is made only by `Create`, which hands out the first
/// reference: made on the stack or held by a plain pointer, it would free itself under its
/// holder once a reference to it came and went.
///
/// A bad index raises `EListError` (the host's list-index text with the index) from `Get`,
/// `First`, `Last`, `Put`, `Delete` and `Insert` (which accepts 0 to count), and leaves the
/// list unchanged; `Exchange` with a bad index does nothing. `SetCount` to a smaller count
/// releases the references it drops.
class TInterfaceList : public host::TInterfacedObject, public IInterfaceList {
  QUORVEL_CLASS(TInterfaceList, host::TInterfacedObject)

 public:
  /// A new empty list and the first counted reference to it.
  static host::TInterfacePtr<TInterfaceList> Create();
  /// Releases every stored reference.
  ~TInterfaceList() override;

  using IInterfaceList::Get;

  int32_t QueryInterface(const host::TGUID& IID, void** Obj) override;
  int32_t _AddRef() override;
  int32_t _Release() override;

  /// The entry at `Index` as a new counted reference (nil for a nil entry).
  host::TInterfacePtr<host::IUnknown> Get(int32_t Index) override;
  int32_t GetCapacity() override;
  int32_t GetCount() override;
  /// Stores `Item` at `Index`, releasing the reference the slot held; storing the reference a
  /// slot already holds keeps it counted once.
  void Put(int32_t Index, host::IUnknown* Item) override;
  void SetCapacity(int32_t NewCapacity) override;
  /// New entries are nil; entries dropped by a smaller count are released.
  void SetCount(int32_t NewCount) override;
  /// Releases every entry from the first on, then empties the list and releases its storage.
  void Clear() override;
  /// Releases the entry at `Index` and deletes its slot.
  void Delete(int32_t Index) override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  host::TInterfacePtr<host::IUnknown> First() override;
  /// The index of the first entry that is this very reference (two different interface
  /// references of one object differ), or -1.
  int32_t IndexOf(host::IUnknown* Item) override;
  /// Appends `Item` (nil stores a nil entry); returns its index, or -1 when the list is full
  /// and cannot grow (nothing is stored then).
  int32_t Add(host::IUnknown* Item) override;
  /// Inserts `Item` at 0 <= `Index` <= count. A full list that cannot grow raises `EListError`
  /// with the host's list-capacity text.
  void Insert(int32_t Index, host::IUnknown* Item) override;
  host::TInterfacePtr<host::IUnknown> Last() override;
  /// Releases and deletes the first entry that is this very reference; returns the index it
  /// had, or -1.
  int32_t Remove(host::IUnknown* Item) override;
  /// Enters the lock, so that several operations run as one step; pair with `Unlock`.
  void Lock() override;
  /// Leaves the lock once.
  void Unlock() override;
  /// Grows the inner list when it is full; returns the interface list itself.
  TInterfaceList* Expand();

 protected:
  TInterfaceList();
  bool GetInterface(const host::TGUID& IID, void** Obj) override;

 private:
  std::unique_ptr<TThreadList> FList;
};

}  // namespace Quorvellists
