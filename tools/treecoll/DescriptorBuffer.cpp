//===- tools/treecoll/DescriptorBuffer.cpp - A stream buffer over a file descriptor ---===//
#include "tools/treecoll/DescriptorBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>

namespace treecoll {

namespace {

constexpr size_t kBufferSize = 1 << 16;

}  // namespace

TDescriptorBuffer::TDescriptorBuffer(int Descriptor)
    : FDescriptor(Descriptor), FBuffer(new char[kBufferSize]) {
  // Setting the error here makes each later transfer fail without reaching the null device.
  if (::fcntl(Descriptor, F_GETFD) == -1 && errno == EBADF) {
    FError = EBADF;
    // Taken before any file is opened, the lowest free number is this one.
    const int null = ::open("/dev/null", Descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (null != Descriptor && null >= 0) ::close(null);
  }
  // An empty get area makes the first read call underflow.
  if (Descriptor == 0) {
    setg(FBuffer, FBuffer, FBuffer);
  } else {
    setp(FBuffer, FBuffer + kBufferSize);
  }
}

TDescriptorBuffer::~TDescriptorBuffer() {
  // A failed flush goes unreported here, so a caller that needs the result must flush and check
  // first. The descriptor itself stays open.
  if (FDescriptor != 0) sync();
  delete[] FBuffer;
}

bool TDescriptorBuffer::WriteAll(const char* Data, size_t Count) {
  // The first error sticks: later writes fail at once and cannot replace its errno.
  if (FError != 0) return false;
  while (Count > 0) {
    const ssize_t n = ::write(FDescriptor, Data, Count);
    if (n < 0) {
      if (errno == EINTR) continue;
      FError = errno;
      return false;
    }
    // write may take fewer bytes than asked: if 60 of 100 go out, the next pass sends the
    // remaining 40.
    Data += n;
    Count -= static_cast<size_t>(n);
  }
  return true;
}

int TDescriptorBuffer::sync() {
  // Counted before setp, which moves pptr back to the start; the bytes themselves stay in place
  // for WriteAll.
  const size_t pending = static_cast<size_t>(pptr() - pbase());
  setp(FBuffer, FBuffer + kBufferSize);
  return WriteAll(FBuffer, pending) ? 0 : -1;
}

TDescriptorBuffer::int_type TDescriptorBuffer::overflow(int_type C) {
  if (sync() != 0) return traits_type::eof();
  // An eof argument asks for a flush alone; otherwise the emptied buffer has room for the
  // character.
  if (!traits_type::eq_int_type(C, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(C);
    pbump(1);
  }
  return traits_type::not_eof(C);
}

std::streamsize TDescriptorBuffer::xsputn(const char* Data, std::streamsize Count) {
  const auto count = static_cast<size_t>(Count);
  if (count <= static_cast<size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), Data, count);
    pbump(static_cast<int>(count));
    return Count;
  }
  // Buffered bytes go out first to keep the order, then the large block bypasses the buffer. With
  // 10 bytes free, 10 are copied but 11 take this path.
  if (sync() != 0 || !WriteAll(Data, count)) return 0;
  return Count;
}

TDescriptorBuffer::int_type TDescriptorBuffer::underflow() {
  if (FError != 0) return traits_type::eof();
  for (;;) {
    const ssize_t n = ::read(FDescriptor, FBuffer, kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    // End of input and failure both return eof; only the stored errno tells them apart.
    if (n < 0) FError = errno;
    if (n <= 0) return traits_type::eof();
    setg(FBuffer, FBuffer, FBuffer + n);
    return traits_type::to_int_type(*FBuffer);
  }
}

std::string StreamFailure(const std::ios& Stream, const std::string& Fallback) {
  const auto* buffer = dynamic_cast<const TDescriptorBuffer*>(Stream.rdbuf());
  if (buffer != nullptr && buffer->Error() != 0) return std::strerror(buffer->Error());
  return Fallback;
}

}  // namespace treecoll
