//===- tools/treecoll/DescriptorBuffer.h - A stream buffer over a file descriptor -*- C++ -*-===//
//
// The tool's standard streams. Unlike the library's, this buffer keeps the system's reason for
// the first failed read or write, so that "No space left on device" reaches the user instead of
// a bare failure. A descriptor that was closed when the process started is held open on the
// null device (so that no file the tool opens takes its number) and fails every transfer with
// "Bad file descriptor", as the closed descriptor would.
#pragma once

#include <streambuf>
#include <string>

namespace treecoll {

class TDescriptorBuffer final : public std::streambuf {
 public:
  /// Buffers transfers on the descriptor `Descriptor` (0 reads, others write).
  explicit TDescriptorBuffer(int Descriptor);
  ~TDescriptorBuffer() override;
  TDescriptorBuffer(const TDescriptorBuffer&) = delete;
  TDescriptorBuffer& operator=(const TDescriptorBuffer&) = delete;

  /// The `errno` of the first failed transfer; 0 while none failed.
  int Error() const noexcept { return FError; }

 protected:
  int_type overflow(int_type C) override;
  int sync() override;
  int_type underflow() override;
  std::streamsize xsputn(const char* Data, std::streamsize Count) override;

 private:
  bool WriteAll(const char* Data, size_t Count);

  int FDescriptor;
  int FError = 0;
  char* FBuffer;
};

/// The system's reason why `Stream` failed, when its buffer knows it; else `Fallback`.
std::string StreamFailure(const std::ios& Stream, const std::string& Fallback);

}  // namespace treecoll
