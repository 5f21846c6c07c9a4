//===- support/FailingStream.h - A memory stream that stops moving bytes after k of them -*- C++
//-*-===//
//
// Models a disk that fills up or a connection that drops: after a budget of bytes, `Read` and
// `Write` move only what is left of it and then nothing, so the exact-count forms raise the
// host's read and write errors. Everything moved before that is real: the bytes written stand
// in the stream, the bytes read came from it.
#pragma once

#include <cstdint>
#include <limits>

#include "host/Classes.h"

namespace quorvel_test {

class FailingStream : public host::TMemoryStream {
 public:
  /// A stream that moves `Budget` bytes in all (reads and writes together), then no more.
  explicit FailingStream(int64_t Budget = std::numeric_limits<int64_t>::max()) : FBudget(Budget) {}

  int64_t Read(void* Buffer, int64_t Count) override {
    return host::TMemoryStream::Read(Buffer, take(Count));
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    return host::TMemoryStream::Write(Buffer, take(Count));
  }

  /// Sets a new budget, counted from now.
  void SetBudget(int64_t Budget) noexcept { FBudget = Budget; }
  /// Whether a read or write has asked for more than the budget allowed.
  bool Exhausted() const noexcept { return FExhausted; }

 private:
  int64_t FBudget;
  bool FExhausted = false;

  int64_t take(int64_t Count) noexcept {
    if (Count <= 0) return Count;
    const int64_t granted = Count < FBudget ? Count : FBudget;
    if (granted < Count) FExhausted = true;
    FBudget -= granted;
    return granted;
  }
};

}  // namespace quorvel_test
