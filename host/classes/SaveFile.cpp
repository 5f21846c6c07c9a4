//===- host/classes/SaveFile.cpp - Saving a named file without losing the previous one ---===//
//
// The one routine behind every save of a named file, the library's and the tool's. A save
// fills a temporary file beside the target and renames it over the target, so that a failure at
// any point leaves the previous file whole; the cases where a rename would do harm (a device, a
// pipe, a folder that takes no new file) are told apart first.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Errors.h"
#include "host/classes/FileSystem.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

std::string ReasonOf(int Error) {
  char buffer[256];
  return ::strerror_r(Error, buffer, sizeof buffer);
}

std::string Failure(const std::string& What, int Error) {
  return What + ": " + ReasonOf(Error);
}

[[noreturn]] void RaiseCreateError(const std::string& FileName, const std::string& Why) {
  throw EFCreateError(Format(SFCreateErrorEx, {FileName, Why}));
}

[[noreturn]] void RaiseWriteError(const std::string& FileName, const std::string& Why) {
  throw EWriteError(Format(SFWriteErrorEx, {FileName, Why}));
}

std::string FolderOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : Path.substr(0, slash);
}

/// A name in `Folder` that no one can guess, for the temporary file of a save of `Target`.
std::string TemporaryName(const std::string& Folder, const std::string& Target) {
  uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without the system's randomness the name is only unlikely; the exclusive create and
    // the link, which refuse an existing name, keep the save safe all the same.
    random = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
             static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&random));
  }
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random));
  const size_t slash = Target.rfind('/');
  // Short enough that the name fits the folder's limit of 255 bytes whatever the target's.
  const std::string base = Target.substr(slash == std::string::npos ? 0 : slash + 1, 200);
  return Folder + "/." + base + suffix;
}

/// How a save reaches its target.
enum class TWay {
  Replace,    // a regular file, or none yet: a new file takes its name
  Stream,     // a device, a pipe, a file standing open: the bytes are added to it
  Overwrite,  // a regular file that cannot be replaced: written over from its start
};

/// What a save writes to, as found before anything is written.
struct TTarget {
  std::string Path;  // the file written: the name asked for, or the file a link names
  bool Exists = false;
  TWay Way = TWay::Replace;
  struct stat Status {};  // of the file written, when it exists
};

// A link under these names stands for a file the process holds open (standard output and its
// kin), whatever kind of file that is: it is written as that open file would be, at its end,
// never replaced or cut (after `>> log`, the log must keep what it holds).
bool NamesAnOpenFile(const std::string& FileName) {
  return FileName.rfind("/dev/", 0) == 0 || FileName.rfind("/proc/", 0) == 0;
}

TTarget FindTarget(const std::string& FileName) {
  TFileSystem& fs = FileSystem();
  TTarget target{FileName};
  struct stat own {};
  if (fs.Status(FileName, own, false) != 0) {
    if (errno != ENOENT) RaiseCreateError(FileName, ReasonOf(errno));
    return target;
  }
  target.Exists = true;
  target.Status = own;
  if (S_ISLNK(own.st_mode)) {
    // A link to no file (ENOENT) or a loop of links (ELOOP).
    if (fs.Status(FileName, target.Status, true) != 0) {
      RaiseCreateError(FileName, Failure("the link cannot be followed", errno));
    }
    if (S_ISREG(target.Status.st_mode) && !NamesAnOpenFile(FileName)) {
      // Replaced in its own folder, so that the link stays a link.
      char* resolved = ::realpath(FileName.c_str(), nullptr);
      if (resolved == nullptr)
        RaiseCreateError(FileName, Failure("the link cannot be followed", errno));
      target.Path = resolved;
      std::free(resolved);
      return target;
    }
    target.Way = TWay::Stream;
    return target;
  }
  if (!S_ISREG(own.st_mode)) target.Way = TWay::Stream;
  return target;
}

/// The open file behind a save: closed, and removed while it has a name, unless the save
/// published it.
struct TTemporary {
  int Handle = -1;
  std::string Name;  // empty while the file has no name (made by O_TMPFILE) or once published

  TTemporary() = default;
  TTemporary(const TTemporary&) = delete;
  TTemporary& operator=(const TTemporary&) = delete;
  ~TTemporary() {
    if (Handle >= 0) FileSystem().Close(Handle);
    if (!Name.empty()) FileSystem().Remove(Name);
  }
};

/// Opens the temporary file of a save into `Folder`; returns 0, or the system's error.
int OpenTemporary(TTemporary& Temporary, const std::string& Folder, const std::string& Target) {
  TFileSystem& fs = FileSystem();
  Temporary.Handle = fs.Open(Folder, O_TMPFILE | O_RDWR, 0666);
  if (Temporary.Handle >= 0) return 0;
  // The folder's file system (or an old kernel) knows no unnamed files: a random name then,
  // created exclusively, so that nothing planted there (a link above all) is ever opened.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(Folder, Target);
    Temporary.Handle = fs.Open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (Temporary.Handle >= 0) {
      Temporary.Name = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

/// Gives the new file the old one's permission bits, and its owner and group where the system
/// lets the saving user (root always; others the groups they are in). The owner goes first,
/// since changing it clears the set-user-ID and set-group-ID bits.
void KeepOwnerAndMode(int Handle, const struct stat& Old, const std::string& FileName) {
  TFileSystem& fs = FileSystem();
  // A file another user owns stays theirs only where the system allows it; the saving user's
  // file is fine otherwise, so a refusal is no failure of the save.
  if (Old.st_uid != ::geteuid() || Old.st_gid != ::getegid()) {
    if (fs.ChangeOwner(Handle, Old.st_uid, Old.st_gid) != 0) {
      fs.ChangeOwner(Handle, static_cast<uid_t>(-1), Old.st_gid);
    }
  }
  if (fs.ChangeMode(Handle, static_cast<int>(Old.st_mode & 07777)) != 0) {
    RaiseCreateError(FileName, Failure("its permissions cannot be kept", errno));
  }
}

/// Puts the filled temporary file in the target's place; false when the target is a file
/// mounted on its own (as a container mounts single files), which no rename can replace.
bool Publish(TTemporary& Temporary, const TTarget& Target, const std::string& FileName,
             const std::string& Folder) {
  TFileSystem& fs = FileSystem();
  if (Temporary.Name.empty()) {
    // A new file takes its name in one step; an existing one is replaced through a name of
    // its own, since a link never replaces a file.
    if (!Target.Exists && fs.Link(Temporary.Handle, Target.Path) == 0) return true;
    if (!Target.Exists && errno != EEXIST) {
      RaiseCreateError(FileName, Failure("the new file cannot be linked into " + Folder, errno));
    }
    for (int attempt = 0; Temporary.Name.empty(); ++attempt) {
      const std::string name = TemporaryName(Folder, Target.Path);
      if (fs.Link(Temporary.Handle, name) == 0) {
        Temporary.Name = name;
      } else if (errno != EEXIST || attempt == 100) {
        RaiseCreateError(FileName, Failure("the new file cannot be linked into " + Folder, errno));
      }
    }
  }
  if (fs.Rename(Temporary.Name, Target.Path) != 0) {
    if (errno == EBUSY && Target.Exists) return false;
    RaiseCreateError(FileName,
                     Failure("the new file " + Temporary.Name + " cannot replace it", errno));
  }
  Temporary.Name.clear();
  return true;
}

/// Flushes the folder, so that the new name survives a crash. By then the new file is in place,
/// so a failure here says only that it may not be on the disk yet.
void SyncFolder(const std::string& FileName, const std::string& Folder) {
  TFileSystem& fs = FileSystem();
  const int handle = fs.Open(Folder, O_RDONLY | O_DIRECTORY, 0);
  // A folder the user may write but not read cannot be opened to be flushed, and some file
  // systems flush no folder and say so: the rename is then as durable as they make it.
  if (handle < 0 && errno == EACCES) return;
  const bool synced = handle >= 0 && (fs.Sync(handle) == 0 || errno == EINVAL);
  const int error = errno;
  if (handle >= 0) fs.Close(handle);
  if (!synced)
    RaiseWriteError(FileName, Failure("flushing the folder " + Folder + " failed", error));
}

/// The temporary file's stream. Its errors name the file asked for and the system's reason.
class TSaveStream final : public TStream {
 public:
  TSaveStream(int Handle, const std::string& FileName) : FHandle(Handle), FFileName(FileName) {}

  int64_t Read(void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    const int64_t n = ReadHandle(FHandle, Buffer, Count);
    return n < 0 ? 0 : n;
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    const int64_t n = WriteHandle(FHandle, Buffer, Count);
    if (n < 0) RaiseWriteError(FFileName, ReasonOf(errno));
    return n;
  }
  int64_t Seek(int64_t Offset, uint16_t Origin) override {
    return SeekHandle(FHandle, Offset, Origin);
  }
  void SetSize(int64_t NewSize) override {
    if (FileSystem().Truncate(FHandle, NewSize) != 0) RaiseWriteError(FFileName, ReasonOf(errno));
    if (GetPosition() > NewSize) SetPosition(NewSize);
  }

 private:
  int FHandle;
  const std::string& FFileName;
};

// A folder that takes no new file, while the file in it may still be writable.
bool RefusesNewFiles(int Error) {
  return Error == EACCES || Error == EPERM || Error == EROFS;
}

/// Writes into the target as it is, the `Way` it takes: added to a stream, or written over a
/// regular file, which is then cut to the new length and flushed. `Writer` fills memory first,
/// so that its failure leaves the target untouched and a pipe's reader never sees a save that
/// failed. When the target cannot be opened, `WhyNot` (or else the system's reason) is raised.
void SaveInPlace(const TTarget& Target, TWay Way, const std::string& FileName,
                 const std::function<void(TStream&)>& Writer, const std::string& WhyNot) {
  TMemoryStream bytes;
  Writer(bytes);
  TFileSystem& fs = FileSystem();
  TTemporary file;  // has no name: only closed
  const int append = Way == TWay::Stream ? O_APPEND : 0;
  file.Handle = fs.Open(Target.Path, O_WRONLY | O_NOCTTY | append, 0);
  if (file.Handle < 0) RaiseCreateError(FileName, WhyNot.empty() ? ReasonOf(errno) : WhyNot);
  TSaveStream stream(file.Handle, FileName);
  stream.WriteBuffer(bytes.Memory(), bytes.GetSize());
  if (Way == TWay::Stream) return;
  if (fs.Truncate(file.Handle, bytes.GetSize()) != 0) RaiseWriteError(FileName, ReasonOf(errno));
  if (fs.Sync(file.Handle) != 0) {
    RaiseWriteError(FileName, Failure("flushing to the disk failed", errno));
  }
}

}  // namespace

void WriteFileAtomically(const std::string& FileName, const std::function<void(TStream&)>& Writer) {
  const TTarget target = FindTarget(FileName);
  if (target.Exists && S_ISDIR(target.Status.st_mode)) RaiseCreateError(FileName, ReasonOf(EISDIR));
  if (target.Way == TWay::Stream) return SaveInPlace(target, TWay::Stream, FileName, Writer, {});

  TFileSystem& fs = FileSystem();
  const std::string folder = FolderOf(target.Path);
  TTemporary temporary;
  if (const int error = OpenTemporary(temporary, folder, target.Path); error != 0) {
    const std::string why = Failure("no temporary file can be made in " + folder, error);
    if (!target.Exists || !RefusesNewFiles(error)) RaiseCreateError(FileName, why);
    return SaveInPlace(target, TWay::Overwrite, FileName, Writer, why);
  }
  if (target.Exists) KeepOwnerAndMode(temporary.Handle, target.Status, FileName);
  {
    TSaveStream stream(temporary.Handle, FileName);
    Writer(stream);
  }
  if (fs.Sync(temporary.Handle) != 0) {
    RaiseWriteError(FileName, Failure("flushing to the disk failed", errno));
  }
  if (!Publish(temporary, target, FileName, folder)) {
    const auto copyFilled = [&](TStream& Bytes) {
      TSaveStream filled(temporary.Handle, FileName);
      Bytes.CopyFrom(&filled, 0);
    };
    return SaveInPlace(target, TWay::Overwrite, FileName, copyFilled, {});
  }
  SyncFolder(FileName, folder);
}

}  // namespace host
