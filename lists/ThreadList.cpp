//===- lists/ThreadList.cpp - A pointer list behind a re-entrant lock ---===//
#include "Quorvellists.h"

namespace Quorvellists {

TThreadList::TThreadList() : FList(std::make_unique<TQuorvelList>()) {}

TThreadList::~TThreadList() {
  // Waits until no other thread holds the lock before the list goes.
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FList.reset();
}

void TThreadList::Add(void* Item) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FList->IndexOf(Item) < 0) FList->Add(Item);
}

void TThreadList::Remove(void* Item) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FList->Remove(Item);
}

void TThreadList::Clear() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FList->Clear();
}

TQuorvelList* TThreadList::LockList() {
  FLock.lock();
  return FList.get();
}

void TThreadList::UnlockList() {
  FLock.unlock();
}

}  // namespace Quorvellists
