//===- host/classes/FileSystem.h - The operating system's file calls, behind a seam -*- C++ -*-===//
//
// Every file operation of the host goes through one `TFileSystem`, so that a test can replace
// it (for instance to fail a write after k bytes) and check that nothing is lost.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

namespace host {

class TStream;

/// The file calls the host makes. Results follow POSIX: -1 (or false) on failure, with
/// `errno` set.
class TFileSystem {
 public:
  virtual ~TFileSystem() = default;
  virtual int Open(const std::string& Path, int Flags, int Mode) = 0;
  virtual int64_t Read(int Handle, void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(int Handle, const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int Handle, int64_t Offset, int Whence) = 0;
  virtual int Truncate(int Handle, int64_t Size) = 0;
  virtual int Lock(int Handle, int Operation) = 0;
  virtual int Sync(int Handle) = 0;
  virtual int Close(int Handle) = 0;
  virtual int Rename(const std::string& From, const std::string& To) = 0;
  virtual int Remove(const std::string& Path) = 0;
  /// The status of `Path`; of a link itself unless `FollowLinks`.
  virtual int Status(const std::string& Path, struct stat& Result, bool FollowLinks) = 0;
  /// Sets the permission bits of an open file.
  virtual int ChangeMode(int Handle, int Mode) = 0;
  /// Sets the owner and group of an open file.
  virtual int ChangeOwner(int Handle, uid_t Owner, gid_t Group) = 0;
  /// Gives the open file `Handle`, made without a name (`O_TMPFILE`), the name `To`. Fails with
  /// EEXIST when `To` exists, a link included: a link there is never followed.
  virtual int Link(int Handle, const std::string& To) = 0;
};

/// The file system in use: the operating system's unless a test replaced it.
TFileSystem& FileSystem();
/// Replaces the file system in use (nil restores the operating system's); returns the previous
/// one. For tests.
TFileSystem* SetFileSystem(TFileSystem* Replacement);

/// Reads from or writes to `Handle` through the file system in use, calling again while a
/// signal interrupts the call; -1 with `errno` set on failure.
int64_t ReadHandle(int Handle, void* Buffer, int64_t Count);
int64_t WriteHandle(int Handle, const void* Buffer, int64_t Count);
/// Moves `Handle` to `Offset` from a stream's `Origin` (soFromBeginning, soFromCurrent,
/// soFromEnd) and returns the new position; raises `EStreamError` when that fails.
int64_t SeekHandle(int Handle, int64_t Offset, uint16_t Origin);

/// Saves a file so that its previous content survives any failure of the save.
///
/// `Writer` fills a temporary file in the target's folder, made without a name where the system
/// allows (`O_TMPFILE`, so that a save killed half-way leaves nothing behind), else under a
/// random name created exclusively, never through a link. The file is flushed to the disk, takes
/// the target's place by one rename, and the folder is flushed after it. When `Writer` or any
/// file call fails, the temporary file is removed and an exception is raised; `FileName` is then
/// as it was. The errors name the file asked for, what failed and the system's reason
/// (`EFCreateError` when no file can be made, `EWriteError` when writing or flushing fails).
///
/// - A link at `FileName` is followed: the file it names is replaced and the link stays. A link
///   that names no file, or a loop of links, is refused.
/// - An existing file keeps its permission bits, and its owner and group where the system lets
///   the saving user give them. The rename makes it a new file: other hard links to the old
///   file, and processes that hold it open, keep the old content.
/// - A target that is not a regular file (a character device such as a terminal or the null
///   device, a named pipe, a socket) is never replaced, nor a file reached through a link under
///   /dev/ or /proc/ (`/dev/stdout`), which stands for a file the process holds open: `Writer`
///   fills memory first and the bytes are then added to the target, as to a stream. A folder is
///   refused.
/// - A writable regular file in a folder where the saving user may create no file, or a file
///   mounted on its own (which no rename can replace), is written in place, as a fallback: the
///   content is complete before the file is touched, so that a failure to make it leaves the
///   file as it was, but a failure of the write itself can leave the file part old, part new.
void WriteFileAtomically(const std::string& FileName, const std::function<void(TStream&)>& Writer);

}  // namespace host
