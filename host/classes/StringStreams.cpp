//===- host/classes/StringStreams.cpp - Streams over a string or over the caller's bytes -===//
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "host/Consts.h"
#include "host/classes/Errors.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

// Growth by half keeps the number of moves logarithmic and the spare room below half of the
// bytes; a string of its own gets exactly that capacity, as growing in place would double it.
std::size_t GrownCapacity(std::size_t Size, std::size_t Needed) noexcept {
  return std::max(Needed, Size + Size / 2);
}

// A string of `Capacity` that starts with `Kept`, its room past them not cleared.
std::string GrownString(std::string_view Kept, std::size_t Capacity) {
  std::string grown;
  grown.reserve(Capacity);
  grown.append(Kept);
  return grown;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TStringStream

TStringStream::TStringStream(std::string Data) noexcept
    : FData(std::move(Data)), FSize(static_cast<int64_t>(FData.size())) {}

int64_t TStringStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

// Room within the string's capacity only: growing a string moves its bytes and clears the new
// room, which costs a writer more than filling a block of its own and writing it here once.
uint8_t* TStringStream::RoomPastEnd(int64_t Count) {
  const auto needed = static_cast<std::size_t>(FSize + Count);
  if (needed > FData.capacity()) return nullptr;
  if (needed > FData.size()) FData.resize(needed);  // within the capacity: nothing moves
  return reinterpret_cast<uint8_t*>(FData.data()) + FSize;
}

uint8_t* TStringStream::MakeRoom(int64_t Count) {
  const auto needed = static_cast<std::size_t>(FSize + Count);
  if (needed > FData.size()) {
    const std::size_t room = GrownCapacity(FData.size(), needed);
    // Bytes lent past the end may be in use, so the whole string moves.
    if (room > FData.capacity()) FData = GrownString(FData, room);
    FData.resize(room);
  }
  return reinterpret_cast<uint8_t*>(FData.data()) + FSize;
}

int64_t TStringStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = FPosition + Count;
  if (FPosition == FSize && static_cast<std::size_t>(end) > FData.capacity()) {
    // Appending past the capacity: the bytes go straight into the grown string behind the
    // stream's own (any room lent past them is given up), and its new room need not be cleared
    // first: a tree writer's image reaches a fresh string in one pass over it, not two.
    const auto size = static_cast<std::size_t>(FSize);
    std::string grown =
        GrownString({FData.data(), size}, GrownCapacity(size, static_cast<std::size_t>(end)));
    grown.append(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
    FData = std::move(grown);
    FPosition = FSize = end;
    return Count;
  }
  if (end > static_cast<int64_t>(FData.size())) MakeRoom(end - FSize);
  PlaceWrite(reinterpret_cast<uint8_t*>(FData.data()), FPosition, FSize, Buffer, Count);
  return Count;
}

int64_t TStringStream::Seek(int64_t Offset, uint16_t Origin) {
  FPosition = SeekTarget(FPosition, FSize, Offset, Origin);
  return FPosition;
}

void TStringStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(SMemoryStreamError);
  if (NewSize > FSize) {
    MakeRoom(NewSize - FSize);
    std::memset(FData.data() + FSize, 0, static_cast<std::size_t>(NewSize - FSize));
  }
  FSize = NewSize;
  FPosition = std::min(FPosition, FSize);
}

bool TStringStream::ViewBytes(std::span<const uint8_t>& Bytes) noexcept {
  Bytes = {reinterpret_cast<const uint8_t*>(FData.data()), static_cast<std::size_t>(FSize)};
  return true;
}

std::string TStringStream::TakeString() noexcept {
  FData.resize(static_cast<std::size_t>(FSize));  // shrinking moves nothing
  FSize = FPosition = 0;
  return std::exchange(FData, std::string());
}

// ---------------------------------------------------------------------------------------------
// TBytesStream

int64_t TBytesStream::Read(void* Buffer, int64_t Count) {
  const auto size = static_cast<int64_t>(FBytes.size());
  if (Count <= 0 || FPosition >= size) return 0;
  const int64_t n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FBytes.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int64_t TBytesStream::Write(const void*, int64_t) {
  return 0;
}

int64_t TBytesStream::Seek(int64_t Offset, uint16_t Origin) {
  FPosition = SeekTarget(FPosition, static_cast<int64_t>(FBytes.size()), Offset, Origin);
  return FPosition;
}

bool TBytesStream::ViewBytes(std::span<const uint8_t>& Bytes) noexcept {
  Bytes = FBytes;
  return true;
}

}  // namespace host
