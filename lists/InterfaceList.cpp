//===- lists/InterfaceList.cpp - A lock-protected list of counted interfaces -===//
//
// Every slot of the inner list holds either nil or one counted reference. A slot is always
// changed before the reference it held is released, so a destructor that runs on that release
// and calls back into this list (the lock is re-entrant) finds the list consistent.
#include "Quorvellists.h"

#include <vector>

#include "host/Consts.h"

namespace Quorvellists {
namespace {

using host::IUnknown;
using host::TInterfacePtr;

void ReleaseRef(IUnknown* Ref) {
  if (Ref != nullptr) Ref->_Release();
}

// The inner list's guard, with the index checks of this list's operations.
class TCheckedList : public TLockedList {
 public:
  using TLockedList::TLockedList;

  IUnknown* At(int32_t Index) const noexcept { return static_cast<IUnknown*>((**this).Get(Index)); }

  // True when `Index` lies inside the list; otherwise reports it through the list's `Error`.
  bool CheckIndex(int32_t Index) const {
    if (static_cast<uint32_t>(Index) < static_cast<uint32_t>((**this).Count())) return true;
    (**this).Error(host::SListIndexError, Index);
    return false;
  }
};

// Stores `Item` in the slot at `Index` (inside the list), taking a reference for it and
// releasing the one the slot held.
void StoreRef(TQuorvelList& List, int32_t Index, IUnknown* Item) {
  if (Item != nullptr) Item->_AddRef();
  auto* old = static_cast<IUnknown*>(List.Get(Index));
  List.Put(Index, Item);
  ReleaseRef(old);
}

}  // namespace

TInterfaceList::TInterfaceList() : FList(std::make_unique<TThreadList>()) {}

TInterfacePtr<TInterfaceList> TInterfaceList::Create() {
  return TInterfacePtr<TInterfaceList>(new TInterfaceList);
}

TInterfaceList::~TInterfaceList() {
  Clear();
}

int32_t TInterfaceList::QueryInterface(const host::TGUID& IID, void** Obj) {
  return TInterfacedObject::QueryInterface(IID, Obj);
}

int32_t TInterfaceList::_AddRef() {
  return TInterfacedObject::_AddRef();
}

int32_t TInterfaceList::_Release() {
  return TInterfacedObject::_Release();
}

bool TInterfaceList::GetInterface(const host::TGUID& IID, void** Obj) {
  if (IID == IInterfaceList::IID) {
    *Obj = static_cast<IInterfaceList*>(this);
    return true;
  }
  return TInterfacedObject::GetInterface(IID, Obj);
}

TInterfacePtr<IUnknown> TInterfaceList::Get(int32_t Index) {
  TCheckedList list(*FList);
  if (!list.CheckIndex(Index)) return nullptr;
  return TInterfacePtr<IUnknown>(list.At(Index));
}

int32_t TInterfaceList::GetCapacity() {
  TCheckedList list(*FList);
  return list->Capacity();
}

int32_t TInterfaceList::GetCount() {
  TCheckedList list(*FList);
  return list->Count();
}

void TInterfaceList::Put(int32_t Index, IUnknown* Item) {
  TCheckedList list(*FList);
  if (list.CheckIndex(Index)) StoreRef(*list, Index, Item);
}

void TInterfaceList::SetCapacity(int32_t NewCapacity) {
  TCheckedList list(*FList);
  list->SetCapacity(NewCapacity);
}

void TInterfaceList::SetCount(int32_t NewCount) {
  TCheckedList list(*FList);
  const int32_t count = list->Count();
  if (NewCount < 0 || NewCount >= count) {
    list->SetCount(NewCount);
    return;
  }
  std::vector<IUnknown*> dropped;
  dropped.reserve(static_cast<size_t>(count - NewCount));
  for (int32_t i = NewCount; i < count; ++i) dropped.push_back(list.At(i));
  list->SetCount(NewCount);
  for (IUnknown* ref : dropped) ReleaseRef(ref);
}

void TInterfaceList::Clear() {
  if (!FList) return;  // construction failed before the inner list existed
  TCheckedList list(*FList);
  for (int32_t i = 0; i < list->Count(); ++i) {
    IUnknown* ref = list.At(i);
    list->Put(i, nullptr);
    ReleaseRef(ref);
  }
  list->Clear();
}

void TInterfaceList::Delete(int32_t Index) {
  TCheckedList list(*FList);
  if (!list.CheckIndex(Index)) return;
  IUnknown* ref = list.At(Index);
  list->Delete(Index);
  ReleaseRef(ref);
}

void TInterfaceList::Exchange(int32_t Index1, int32_t Index2) {
  TCheckedList list(*FList);
  list->Exchange(Index1, Index2);
}

TInterfacePtr<IUnknown> TInterfaceList::First() {
  return Get(0);
}

int32_t TInterfaceList::IndexOf(IUnknown* Item) {
  TCheckedList list(*FList);
  return list->IndexOf(Item);
}

int32_t TInterfaceList::Add(IUnknown* Item) {
  TCheckedList list(*FList);
  const int32_t index = list->Add(nullptr);
  if (index >= 0) StoreRef(*list, index, Item);
  return index;
}

void TInterfaceList::Insert(int32_t Index, IUnknown* Item) {
  TCheckedList list(*FList);
  if (Index != list->Count() && !list.CheckIndex(Index)) return;
  if (!list->Insert(Index, nullptr)) {
    list->Error(host::SListCapacityError, list->Capacity());
    return;
  }
  StoreRef(*list, Index, Item);
}

TInterfacePtr<IUnknown> TInterfaceList::Last() {
  TCheckedList list(*FList);
  return Get(list->Count() - 1);
}

int32_t TInterfaceList::Remove(IUnknown* Item) {
  TCheckedList list(*FList);
  const int32_t index = list->IndexOf(Item);
  if (index >= 0) {
    IUnknown* ref = list.At(index);
    list->Delete(index);
    ReleaseRef(ref);
  }
  return index;
}

void TInterfaceList::Lock() {
  FList->LockList();
}

void TInterfaceList::Unlock() {
  FList->UnlockList();
}

TInterfaceList* TInterfaceList::Expand() {
  TCheckedList list(*FList);
  list->Expand();
  return this;
}

}  // namespace Quorvellists
