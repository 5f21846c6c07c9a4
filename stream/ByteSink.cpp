//===- stream/ByteSink.cpp - The growing buffer of the tree stream writer -===//
//
// A buffer of its own takes its memory as the memory streams do (see host/system/LargeBlocks.h):
// a tree of a million nodes fills tens of megabytes.
#include <algorithm>
#include <cstring>
#include <limits>

#include "host/Consts.h"
#include "host/classes/ByteOrder.h"
#include "host/system/LargeBlocks.h"
#include "stream/ObjectIO.h"
#include "treecoll/Filer.h"

namespace Treecoll::detail {

namespace {

// The size of the thread's last large image written into a block of the sink's own. A program
// saves the same trees again and again, so a block of about that size, taken at once, is
// filled without being grown and moved on the way.
thread_local std::size_t gLastOwnSize = 0;

}  // namespace

TByteSink::~TByteSink() {
  if (FTarget != nullptr) return;
  if (FSize >= host::kHugePage) gLastOwnSize = FSize;
  host::FreeBlock(FData, FCapacity);
}

void TByteSink::Grow(std::size_t Count) {
  std::size_t capacity = FCapacity < 256 ? 256 : FCapacity + FCapacity / 2;
  while (capacity - FSize < Count) capacity += capacity / 2;
  if (FTarget != nullptr) {
    // A target lends only the room it has without moving its bytes (a string within its
    // capacity): failing the step of growth, less is asked for, halving the step down to what
    // is wanted now, so that a string reserved for about the image takes all of it in place.
    const std::size_t wanted = FSize + Count;
    for (std::size_t room = capacity;; room = std::max(wanted, FSize + (room - FSize) / 2)) {
      if (uint8_t* lent = FTarget->RoomPastEnd(static_cast<int64_t>(room))) {
        FData = lent;
        FCapacity = room;
        return;
      }
      if (room == wanted) break;
    }
    // The target would have to move its bytes to lend more (a string beyond its capacity):
    // the rest goes into a block of our own, which grows without copying, and reaches the
    // target in one write.
    std::size_t ownCapacity = 0;
    uint8_t* own =
        host::GrowBlock(nullptr, ownCapacity, std::max(capacity, gLastOwnSize + gLastOwnSize / 32));
    if (FSize != 0) std::memcpy(own, FData, FSize);
    FData = own;
    FCapacity = ownCapacity;
    FTarget = nullptr;
    return;
  }
  FData = host::GrowBlock(FData, FCapacity, capacity);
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
