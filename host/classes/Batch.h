//===- host/classes/Batch.h - Running work inside a batch of updates -*- C++ -*-===//
//
// Anything with `BeginUpdate` and `EndUpdate` batches its change reports: the lists, the
// collections and the tree nodes alike.
#pragma once

#include <utility>
#include <vector>

namespace host {

// Runs `Body` inside a batch of `Object`, closed on every path. Closing the batch reports, and a
// change handler may raise there: the batch is closed in plain code, never in a destructor, so
// that its error reaches the caller (an error leaving a destructor ends the process). When
// `Body` raises, its error passes on after the batch is closed.
template <class T, class F>
void InBatch(T& Object, F&& Body) {
  Object.BeginUpdate();
  try {
    std::forward<F>(Body)();
  } catch (...) {
    Object.EndUpdate();
    throw;
  }
  Object.EndUpdate();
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
