//===- host/classes/FileSystem.cpp - The operating system's file calls ---===//
#include "host/classes/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/Consts.h"
#include "host/classes/Errors.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

// Passes file calls straight to POSIX behind a replaceable TFileSystem. gCurrent holds the
// replacement, if one is set, and FileSystem() falls back to gPosixFileSystem when it is null.
// ReadHandle, WriteHandle and SeekHandle fetch the object in use at each call, so a replacement
// takes effect at the next one. The first two repeat interrupted calls and report by return value
// and errno, while SeekHandle raises.
class TPosixFileSystem final : public TFileSystem {
 public:
  int Open(const std::string& Path, int Flags, int Mode) override {
    // O_CLOEXEC keeps the descriptor from being inherited by programs the process executes.
    return ::open(Path.c_str(), Flags | O_CLOEXEC, Mode);
  }
  int64_t Read(int Handle, void* Buffer, int64_t Count) override {
    return ::read(Handle, Buffer, static_cast<size_t>(Count));
  }
  int64_t Write(int Handle, const void* Buffer, int64_t Count) override {
    return ::write(Handle, Buffer, static_cast<size_t>(Count));
  }
  int64_t Seek(int Handle, int64_t Offset, int Whence) override {
    return ::lseek(Handle, Offset, Whence);
  }
  int Truncate(int Handle, int64_t Size) override { return ::ftruncate(Handle, Size); }
  int Lock(int Handle, int Operation) override { return ::flock(Handle, Operation); }
  int Sync(int Handle) override { return ::fsync(Handle); }
  int Close(int Handle) override { return ::close(Handle); }
  int Rename(const std::string& From, const std::string& To) override {
    return ::rename(From.c_str(), To.c_str());
  }
  int Remove(const std::string& Path) override { return ::unlink(Path.c_str()); }
  int Status(const std::string& Path, struct stat& Result, bool FollowLinks) override {
    return FollowLinks ? ::stat(Path.c_str(), &Result) : ::lstat(Path.c_str(), &Result);
  }
  int ChangeMode(int Handle, int Mode) override {
    return ::fchmod(Handle, static_cast<mode_t>(Mode));
  }
  int ChangeOwner(int Handle, uid_t Owner, gid_t Group) override {
    return ::fchown(Handle, Owner, Group);
  }
  int Link(int Handle, const std::string& To) override {
    // Naming the handle itself needs a privilege that ordinary users lack; its entry under
    // /proc names the same file for everyone.
    if (::linkat(Handle, "", AT_FDCWD, To.c_str(), AT_EMPTY_PATH) == 0) return 0;
    // Other errors, such as EEXIST for a taken name, are final; only these two lead to the second
    // way.
    if (errno != ENOENT && errno != EPERM) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(Handle);
    // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW the call would try to link
    // that entry instead of the open file.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, To.c_str(), AT_SYMLINK_FOLLOW);
  }
};

TPosixFileSystem gPosixFileSystem;
std::atomic<TFileSystem*> gCurrent{nullptr};

}  // namespace

TFileSystem& FileSystem() {
  TFileSystem* fs = gCurrent.load(std::memory_order_acquire);
  return fs != nullptr ? *fs : gPosixFileSystem;
}

TFileSystem* SetFileSystem(TFileSystem* Replacement) {
  TFileSystem* previous = gCurrent.exchange(Replacement, std::memory_order_acq_rel);
  // Never nil, so handing the result back to SetFileSystem restores the earlier state; only the
  // pointer is kept, so a replacement must live as long as it is in use.
  return previous != nullptr ? previous : &gPosixFileSystem;
}

int64_t ReadHandle(int Handle, void* Buffer, int64_t Count) {
  int64_t n;
  do {
    n = FileSystem().Read(Handle, Buffer, Count);
  } while (n < 0 && errno == EINTR);
  // This may be less than Count, since the loop repeats interrupted calls but not short ones.
  return n;
}

int64_t WriteHandle(int Handle, const void* Buffer, int64_t Count) {
  int64_t n;
  do {
    n = FileSystem().Write(Handle, Buffer, Count);
  } while (n < 0 && errno == EINTR);
  return n;
}

int64_t SeekHandle(int Handle, int64_t Offset, uint16_t Origin) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // Origin indexes kWhence, so it is checked before the table is read.
  if (Origin > soFromEnd) throw EStreamError(SSeekNotImplemented);
  const int64_t position = FileSystem().Seek(Handle, Offset, kWhence[Origin]);
  if (position < 0) throw EStreamError(SSeekNotImplemented);
  return position;
}

}  // namespace host
