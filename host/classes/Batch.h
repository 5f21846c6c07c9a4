//===- host/classes/Batch.h - Running work inside a batch of updates -*- C++ -*-===//
//
// Anything with `BeginUpdate` and `EndUpdate` batches its change reports: the lists, the
// collections and the tree nodes alike.
#pragma once

#include <utility>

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

}  // namespace host
