//===- support/FailingFileSystem.h - The operating system's files, with a failure on demand -*- C++
//-*-===//
//
// While it lives, a `FailingFileSystem` is the host's file system: every call goes to the one
// it replaced, except the failure it was asked for. Writes can stop after a number of bytes
// (ENOSPC, as on a full disk, or another error), creating files, flushing or renaming can fail,
// and unnamed files can be refused, so that a test can check that a failed save leaves the
// previous file as it was, no temporary file behind, and says why it failed. It also keeps a
// log of the calls that change files, and can run an action just before a name is created (to
// plant a link there, as an attacker would).
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/classes/FileSystem.h"

namespace quorvel_test {

class FailingFileSystem : public host::TFileSystem {
 public:
  FailingFileSystem() : FInner(host::SetFileSystem(this)) {}
  ~FailingFileSystem() override { host::SetFileSystem(FInner); }
  FailingFileSystem(const FailingFileSystem&) = delete;
  FailingFileSystem& operator=(const FailingFileSystem&) = delete;

  /// Writes succeed for `Bytes` bytes in all, then fail with `Error`.
  void FailWritesAfter(int64_t Bytes, int Error = ENOSPC) noexcept {
    FWriteBudget = Bytes;
    FWriteError = Error;
  }
  /// Flushing to the disk fails with EIO.
  void FailSync() noexcept { FFailSync = true; }
  /// Renaming fails with `Error` (EBUSY: as over a file mounted on its own).
  void FailRename(int Error = EACCES) noexcept { FRenameError = Error; }
  /// Creating a file, with or without a name, fails with `Error` (EACCES: as in a folder that
  /// takes no new file, which root cannot be shown otherwise).
  void FailCreate(int Error) noexcept { FCreateError = Error; }
  /// Files without a name are refused (EOPNOTSUPP), as on a file system that has none.
  void RefuseUnnamedFiles() noexcept { FRefuseUnnamed = true; }
  /// Runs `Action` with each name about to be created by an open or a link, before it is.
  void BeforeNaming(std::function<void(const std::string&)> Action) {
    FBeforeNaming = std::move(Action);
  }
  /// Whether a call has been failed on purpose.
  bool Failed() const noexcept { return FFailed; }
  /// The calls that change files, in order: "create PATH", "link PATH", "rename FROM TO",
  /// "sync PATH" (the path the handle was opened with), "remove PATH".
  const std::vector<std::string>& Calls() const noexcept { return FCalls; }

  int Open(const std::string& Path, int Flags, int Mode) override {
    const bool unnamed = (Flags & O_TMPFILE) == O_TMPFILE;
    if (unnamed || (Flags & O_CREAT) != 0) {
      if (unnamed && FRefuseUnnamed) return static_cast<int>(Fail(EOPNOTSUPP));
      if (FCreateError != 0) return static_cast<int>(Fail(FCreateError));
      if (!unnamed) Named(Path);
      FCalls.push_back("create " + Path);
    }
    const int handle = FInner->Open(Path, Flags, Mode);
    if (handle >= 0) FPaths[handle] = Path;
    return handle;
  }
  int64_t Read(int Handle, void* Buffer, int64_t Count) override {
    return FInner->Read(Handle, Buffer, Count);
  }
  int64_t Write(int Handle, const void* Buffer, int64_t Count) override {
    if (Count > 0 && FWriteBudget <= 0) return Fail(FWriteError);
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
    FCalls.push_back("sync " + FPaths[Handle]);
    return FFailSync ? static_cast<int>(Fail(EIO)) : FInner->Sync(Handle);
  }
  int Close(int Handle) override {
    FPaths.erase(Handle);
    return FInner->Close(Handle);
  }
  int Rename(const std::string& From, const std::string& To) override {
    if (FRenameError != 0) return static_cast<int>(Fail(FRenameError));
    FCalls.push_back("rename " + From + " " + To);
    return FInner->Rename(From, To);
  }
  int Remove(const std::string& Path) override {
    FCalls.push_back("remove " + Path);
    return FInner->Remove(Path);
  }
  int Status(const std::string& Path, struct stat& Result, bool FollowLinks) override {
    return FInner->Status(Path, Result, FollowLinks);
  }
  int ChangeMode(int Handle, int Mode) override { return FInner->ChangeMode(Handle, Mode); }
  int ChangeOwner(int Handle, uid_t Owner, gid_t Group) override {
    return FInner->ChangeOwner(Handle, Owner, Group);
  }
  int Link(int Handle, const std::string& To) override {
    if (FCreateError != 0) return static_cast<int>(Fail(FCreateError));
    Named(To);
    FCalls.push_back("link " + To);
    return FInner->Link(Handle, To);
  }

 private:
  host::TFileSystem* FInner;
  int64_t FWriteBudget = std::numeric_limits<int64_t>::max();
  int FWriteError = ENOSPC;
  int FCreateError = 0;
  bool FFailSync = false;
  int FRenameError = 0;
  bool FRefuseUnnamed = false;
  bool FFailed = false;
  std::function<void(const std::string&)> FBeforeNaming;
  std::vector<std::string> FCalls;
  std::map<int, std::string> FPaths;

  void Named(const std::string& Path) {
    if (FBeforeNaming) FBeforeNaming(Path);
  }
  int64_t Fail(int Error) noexcept {
    FFailed = true;
    errno = Error;
    return -1;
  }
};

}  // namespace quorvel_test
