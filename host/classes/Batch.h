//===- host/classes/Batch.h - Running work inside a batch of updates -*- C++ -*-===//
//
// Anything with `BeginUpdate` and `EndUpdate` batches its change reports: the lists, the
// collections and the tree nodes alike.
#pragma once

#include <utility>
#include <vector>

namespace host {

// Runs `Body` inside a batch of `Object` that `Open` opens (for an opening with arguments, such as
// a tree node's `BeginUpdateMinCapacity`), closed on every path. Closing the batch reports, and a
// change handler may raise there: the batch is closed in plain code, never in a destructor, so
// that its error reaches the caller (an error leaving a destructor ends the process). When
// `Body` raises, its error passes on after the batch is closed. When `Open` raises, no batch is
// open and `Body` does not run.
template <class T, class O, class F>
void InBatchOpenedBy(T& Object, O&& Open, F&& Body) {
  std::forward<O>(Open)();
  try {
    std::forward<F>(Body)();
  } catch (...) {
    Object.EndUpdate();
    throw;
  }
  Object.EndUpdate();
}

// Runs `Body` inside a batch of `Object` opened by its `BeginUpdate`, as above.
template <class T, class F>
void InBatch(T& Object, F&& Body) {
  InBatchOpenedBy(
      Object, [&Object] { Object.BeginUpdate(); }, std::forward<F>(Body));
}

// Replaces the contents of the list `Target` with those of `Source`, which `Refill` adds to the
// emptied list, in one batch: the list's users hear of one change. A list assigned to itself
// stays as it is.
template <class T, class F>
void ReplaceInBatch(T& Target, const T& Source, F&& Refill) {
  if (&Source == &Target) return;
  InBatch(Target, [&] {
    Target.Clear();
    std::forward<F>(Refill)();
  });
}

// The batches a walk down a tree opens without recursion: a node's batch opens on the way down
// and closes once its children are done, so the open ones nest, innermost last. A walk that
// fails calls `CloseAllAfterError`: its own error is the one that passes on, so what closing
// raises then is dropped. `TOpen` holds the open ones: any stack of `T*` with the vector's
// push_back, back, pop_back and empty.
template <class T, class TOpen = std::vector<T*>>
class TBatchStack {
 public:
  void Open(T* Object) {
    FOpen.push_back(Object);
    try {
      Object->BeginUpdate();
    } catch (...) {
      FOpen.pop_back();
      throw;
    }
  }

  void CloseInnermost() {
    T* innermost = FOpen.back();
    FOpen.pop_back();
    innermost->EndUpdate();
  }

  void CloseAllAfterError() noexcept {
    while (!FOpen.empty()) {
      try {
        CloseInnermost();
      } catch (...) {
      }
    }
  }

 private:
  TOpen FOpen;
};

}  // namespace host
