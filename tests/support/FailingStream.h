//===- support/FailingStream.h - A stream that stops moving bytes after k of them -*- C++ -*-===//
//
// Models a disk that fills up or a connection that drops: after a budget of bytes, `Read` and
// `Write` move only what is left of it and then nothing, so the exact-count forms raise the
// host's read and write errors. Everything moved before that is real: the bytes written stand
// in the stream, the bytes read came from it. The bytes live in a memory stream inside, but
// the stream is no `TMemoryStream` itself, so that copying from it goes through `Read` too.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "host/Classes.h"

namespace quorvel_test {

class FailingStream : public host::TStream {
 public:
  /// A stream holding `Content`, positioned at its start, that moves `Budget` bytes in all
  /// (reads and writes together), then no more.
  explicit FailingStream(int64_t Budget = std::numeric_limits<int64_t>::max(),
                         const std::string& Content = {})
      : FBudget(Budget) {
    FInner.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
    FInner.SetPosition(0);
  }

  int64_t Read(void* Buffer, int64_t Count) override { return FInner.Read(Buffer, Take(Count)); }
  int64_t Write(const void* Buffer, int64_t Count) override {
    return FInner.Write(Buffer, Take(Count));
  }
  int64_t Seek(int64_t Offset, uint16_t Origin) override { return FInner.Seek(Offset, Origin); }
  int64_t GetSize() override { return FInner.GetSize(); }
  void SetSize(int64_t NewSize) override { FInner.SetSize(NewSize); }

  /// Sets a new budget, counted from now.
  void SetBudget(int64_t Budget) noexcept { FBudget = Budget; }
  /// Whether a read or write has asked for more than the budget allowed.
  bool Exhausted() const noexcept { return FExhausted; }
  /// The bytes the stream holds.
  std::string Bytes() { return FInner.DataString(); }

 private:
  host::TMemoryStream FInner;
  int64_t FBudget;
  bool FExhausted = false;

  int64_t Take(int64_t Count) noexcept {
    if (Count <= 0) return Count;
    const int64_t granted = Count < FBudget ? Count : FBudget;
    if (granted < Count) FExhausted = true;
    FBudget -= granted;
    return granted;
  }
};

}  // namespace quorvel_test
