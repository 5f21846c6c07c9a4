//===- stream/ByteSink.cpp - The growing buffer of the tree stream writer -===//
//
// Large buffers are allocated on 2 MiB boundaries and marked for transparent huge pages where
// the system has them: a tree of a million nodes fills tens of megabytes, and touching fresh
// memory page by page would cost more than writing it.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "host/Consts.h"
#include "host/classes/ByteOrder.h"
#include "stream/ObjectIO.h"
#include "treecoll/Filer.h"

namespace Treecoll::detail {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

uint8_t* Allocate(std::size_t Capacity) {
  if (Capacity < 2 * kHugePage) return static_cast<uint8_t*>(std::malloc(Capacity));
  void* block = std::aligned_alloc(kHugePage, Capacity);
#ifdef MADV_HUGEPAGE
  if (block != nullptr) madvise(block, Capacity, MADV_HUGEPAGE);  // only a hint
#endif
  return static_cast<uint8_t*>(block);
}

}  // namespace

TByteSink::~TByteSink() {
  if (FTarget == nullptr) std::free(FData);
}

void TByteSink::Grow(std::size_t Count) {
  std::size_t capacity = FCapacity < 256 ? 256 : FCapacity + FCapacity / 2;
  while (capacity - FSize < Count) capacity += capacity / 2;
  if (FTarget != nullptr) {
    FData = FTarget->RoomPastEnd(static_cast<int64_t>(capacity));
    FCapacity = capacity;
    return;
  }
  if (capacity >= 2 * kHugePage) capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
  uint8_t* grown = Allocate(capacity);
  if (grown == nullptr) throw std::bad_alloc();
  if (FSize != 0) std::memcpy(grown, FData, FSize);
  std::free(FData);
  FData = grown;
  FCapacity = capacity;
}

void TByteSink::PutInt32(int32_t Value) {
  Patch32(Reserve32(), Value);
}

void TByteSink::PutOrdinal(uint32_t Bits, std::size_t Width) {
  uint8_t* at = Extend(Width);
  host::StoreLEBytes(at, Bits, static_cast<int>(Width));
}

void TByteSink::PutBytes(const void* Bytes, std::size_t Count) {
  if (Count != 0) std::memcpy(Extend(Count), Bytes, Count);
}

void TByteSink::PutString(std::string_view Value) {
  const std::size_t n = Value.size();
  if (n == 0) return PutByte(vaNull);
  if (n <= 255) {
    uint8_t* head = Extend(2 + n);
    head[0] = vaString;
    head[1] = static_cast<uint8_t>(n);
    std::memcpy(head + 2, Value.data(), n);
    return;
  }
  if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw host::EWriteError(host::SWriteError);
  }
  PutByte(vaLString);
  PutInt32(static_cast<int32_t>(n));
  PutBytes(Value.data(), n);
}

void TByteSink::Patch32(std::size_t At, int32_t Value) noexcept {
  host::StoreLE32(FData + At, static_cast<uint32_t>(Value));
}

void TByteSink::CommitTo(host::TStream* Stream) {
  Stream->WriteBuffer(FData, static_cast<int64_t>(FSize));
}

}  // namespace Treecoll::detail
