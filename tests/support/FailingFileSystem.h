//===- support/FailingFileSystem.h - The operating system's files, with a failure on demand -*- C++
//-*-===//
//
// While it lives, a `FailingFileSystem` is the host's file system: every call goes to the one
// it replaced, except the failure it was asked for. Writes can stop after a number of bytes
// (ENOSPC, as on a full disk), and flushing or renaming can fail, so that a test can check that
// a failed save leaves the previous file as it was and no temporary file behind.
#pragma once

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "host/classes/FileSystem.h"

namespace quorvel_test {

class FailingFileSystem : public host::TFileSystem {
 public:
  FailingFileSystem() : FInner(host::SetFileSystem(this)) {}
  ~FailingFileSystem() override { host::SetFileSystem(FInner); }
  FailingFileSystem(const FailingFileSystem&) = delete;
  FailingFileSystem& operator=(const FailingFileSystem&) = delete;

  /// Writes succeed for `Bytes` bytes in all, then fail with ENOSPC.
  void FailWritesAfter(int64_t Bytes) noexcept { FWriteBudget = Bytes; }
  /// Flushing to the disk fails with EIO.
  void FailSync() noexcept { FFailSync = true; }
  /// Renaming fails with EACCES.
  void FailRename() noexcept { FFailRename = true; }
  /// Whether a call has been failed on purpose.
  bool Failed() const noexcept { return FFailed; }

  int Open(const std::string& Path, int Flags, int Mode) override {
    return FInner->Open(Path, Flags, Mode);
  }
  int64_t Read(int Handle, void* Buffer, int64_t Count) override {
    return FInner->Read(Handle, Buffer, Count);
  }
  int64_t Write(int Handle, const void* Buffer, int64_t Count) override {
    if (Count > 0 && FWriteBudget <= 0) return fail(ENOSPC);
    const int64_t granted = Count < FWriteBudget ? Count : FWriteBudget;
    const int64_t written = FInner->Write(Handle, Buffer, granted);
    if (written > 0) FWriteBudget -= written;
    return written;
  }
  int64_t Seek(int Handle, int64_t Offset, int Whence) override {
    return FInner->Seek(Handle, Offset, Whence);
  }
  int Truncate(int Handle, int64_t Size) override { return FInner->Truncate(Handle, Size); }
  int Lock(int Handle, int Operation) override { return FInner->Lock(Handle, Operation); }
  int Sync(int Handle) override {
    return FFailSync ? static_cast<int>(fail(EIO)) : FInner->Sync(Handle);
  }
  int Close(int Handle) override { return FInner->Close(Handle); }
  int Rename(const std::string& From, const std::string& To) override {
    return FFailRename ? static_cast<int>(fail(EACCES)) : FInner->Rename(From, To);
  }
  int Remove(const std::string& Path) override { return FInner->Remove(Path); }

 private:
  host::TFileSystem* FInner;
  int64_t FWriteBudget = std::numeric_limits<int64_t>::max();
  bool FFailSync = false;
  bool FFailRename = false;
  bool FFailed = false;

  int64_t fail(int Error) noexcept {
    FFailed = true;
    errno = Error;
    return -1;
  }
};

}  // namespace quorvel_test
