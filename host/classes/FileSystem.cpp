//===- host/classes/FileSystem.cpp - The operating system's file calls ---===//
#include "host/classes/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Errors.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

class TPosixFileSystem final : public TFileSystem {
 public:
  int Open(const std::string& Path, int Flags, int Mode) override {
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
};

TPosixFileSystem posixFileSystem;
std::atomic<TFileSystem*> current{nullptr};

}  // namespace

TFileSystem& FileSystem() {
  TFileSystem* fs = current.load(std::memory_order_acquire);
  return fs != nullptr ? *fs : posixFileSystem;
}

TFileSystem* SetFileSystem(TFileSystem* Replacement) {
  TFileSystem* previous = current.exchange(Replacement, std::memory_order_acq_rel);
  return previous != nullptr ? previous : &posixFileSystem;
}

void WriteFileAtomically(const std::string& FileName, const std::function<void(TStream&)>& Writer) {
  // A link is followed, so that the file it names is replaced and the link stays a link; an
  // existing file keeps its permissions.
  std::string target = FileName;
  if (char* resolved = ::realpath(FileName.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;

  static std::atomic<unsigned> serial{0};
  const std::string temporary = target + ".tmp" + IntToStr(::getpid()) + "-" +
                                IntToStr(serial.fetch_add(1, std::memory_order_relaxed));
  bool created = false;
  try {
    {
      std::unique_ptr<TFileStream> stream;
      try {
        stream = std::make_unique<TFileStream>(temporary, fmCreate);
      } catch (const EFCreateError&) {
        throw EFCreateError(Format(SFCreateError, {FileName}));  // name the file asked for
      }
      created = true;
      if (exists) ::chmod(temporary.c_str(), existing.st_mode & 07777);
      Writer(*stream);
      stream->Flush();
    }
    if (FileSystem().Rename(temporary, target) != 0) {
      throw EFCreateError(Format(SFCreateError, {FileName}));
    }
  } catch (...) {
    if (created) FileSystem().Remove(temporary);
    throw;
  }
}

}  // namespace host
