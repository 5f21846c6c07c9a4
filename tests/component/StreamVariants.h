//===- component/StreamVariants.h - Fixture streams for the component tests -*- C++ -*-===//
//
// The same bytes behind every kind of stream the readers meet: memory, a file, and a stream
// that hands out one byte per read (so that every buffer refill and split value is taken).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "host/Classes.h"
#include "support/FileBytes.h"

namespace component_test {

inline std::string Fixture(const std::string& Name) {
  return quorvel_test::FixtureBytes("component/" + Name);
}

inline std::string ReadWholeFile(const std::string& Path) {
  return quorvel_test::FileBytes(Path);
}

inline std::string Contents(host::TMemoryStream& Stream) {
  return Stream.DataString();
}

inline void Fill(host::TStream& Stream, const std::string& Bytes) {
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SetPosition(0);
}

/// What `Conversion` (`ObjectBinaryToText` and the others) makes of `Input`.
inline std::string Convert(void (*Conversion)(host::TStream*, host::TStream*),
                           const std::string& Input) {
  host::TMemoryStream in;
  host::TMemoryStream out;
  Fill(in, Input);
  Conversion(&in, &out);
  return Contents(out);
}

/// A memory stream whose reads return at most one byte.
class TTrickleStream : public host::TMemoryStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override {
    return host::TMemoryStream::Read(Buffer, Count > 0 ? 1 : 0);
  }
};

/// A temporary folder removed at the end of the test.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-XXXXXX").string();
    FPath = mkdtemp(pattern.data());
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

/// Runs `Body` with `Bytes` behind a memory stream, a file stream and a trickle stream.
inline void ForEachStream(const std::string& Bytes,
                          const std::function<void(host::TStream&, const char* Kind)>& Body) {
  {
    host::TMemoryStream memory;
    Fill(memory, Bytes);
    Body(memory, "memory");
  }
  {
    TTempDir dir;
    {
      host::TFileStream file(dir / "input", host::fmCreate);
      file.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    }
    host::TFileStream file(dir / "input", host::fmOpenRead);
    Body(file, "file");
  }
  {
    TTrickleStream trickle;
    Fill(trickle, Bytes);
    Body(trickle, "trickle");
  }
}

}  // namespace component_test
