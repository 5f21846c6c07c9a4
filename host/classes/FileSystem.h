//===- host/classes/FileSystem.h - The operating system's file calls, behind a seam -*- C++ -*-===//
//
// Every file operation of the host goes through one `TFileSystem`, so that a test can replace
// it (for instance to fail a write after k bytes) and check that nothing is lost.
#pragma once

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
};

/// The file system in use: the operating system's unless a test replaced it.
TFileSystem& FileSystem();
/// Replaces the file system in use (nil restores the operating system's); returns the previous
/// one. For tests.
TFileSystem* SetFileSystem(TFileSystem* Replacement);

/// Writes a file so that its previous content survives any failure: `Writer` fills a temporary
/// file in the same folder, which is flushed to the disk and then renamed over `FileName`. When
/// `Writer` or any file call fails, the temporary file is removed and the error is raised
/// again; `FileName` is then as it was.
void WriteFileAtomically(const std::string& FileName, const std::function<void(TStream&)>& Writer);

}  // namespace host
