//===- host/classes/Streams.cpp - TStream, TMemoryStream, TFileStream ---===//
#include "host/classes/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Errors.h"
#include "host/classes/FileSystem.h"
#include "host/system/LargeBlocks.h"

namespace host {

// ---------------------------------------------------------------------------------------------
// TStream

int64_t TStream::GetSize() {
  // The size is found by seeking to the end, so the old position is saved first and restored last;
  // callers such as `CopyFrom` rely on it being unchanged afterwards.
  const int64_t pos = Seek(0, soFromCurrent);
  const int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t) {
  throw EStreamError(SSeekNotImplemented);
}

// The default leaves the argument untouched and answers false, which tells the caller to go
// through `Read`.
bool TStream::ViewBytes(std::span<const uint8_t>&) noexcept {
  return false;
}

uint8_t* TStream::RoomPastEnd(int64_t) {
  return nullptr;
}

// The caller must already have room for `Position + Count` bytes. With size 4, position 6 and a
// count of 3, bytes 4 and 5 become zero, the data lands at 6 to 8, and position and size both end
// at 9.
void TStream::PlaceWrite(uint8_t* Memory, int64_t& Position, int64_t& Size, const void* Buffer,
                         int64_t Count) noexcept {
  if (Position > Size) std::memset(Memory + Size, 0, static_cast<size_t>(Position - Size));
  if (Buffer != Memory + Position)
    std::memcpy(Memory + Position, Buffer, static_cast<size_t>(Count));
  Position += Count;
  // A write inside the existing bytes must not shrink the stream, hence the maximum.
  Size = std::max(Size, Position);
}

int64_t TStream::SeekTarget(int64_t Position, int64_t Size, int64_t Offset, uint16_t Origin) {
  int64_t base = 0;
  switch (Origin) {
    case soFromBeginning:
      break;
    case soFromCurrent:
      base = Position;
      break;
    case soFromEnd:
      base = Size;
      break;
    default:
      throw EStreamError(SSeekNotImplemented);
  }
  // Only positions before the start are refused; one beyond the end passes. With size 10, an
  // offset of -3 from the end gives 7, while -11 raises. The throw comes before
  // `TMemoryStream::Seek` assigns, so its position survives.
  if (base + Offset < 0) throw EStreamError(SSeekNotImplemented);
  return base + Offset;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count < 0) throw EReadError(SReadError);
  auto* out = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t n = Read(out, Count);
    // A `Read` may return less than asked, so the loop goes on until it gets nothing; without this
    // exit it would spin at the end of the data. Bytes read before the exception stay consumed.
    if (n <= 0) throw EReadError(SReadError);
    out += n;
    Count -= n;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0) throw EWriteError(SWriteError);
  const auto* in = static_cast<const uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t n = Write(in, Count);
    if (n <= 0) throw EWriteError(SWriteError);
    in += n;
    Count -= n;
  }
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  if (Count == 0) {
    // `GetSize` puts the position back, so the copy below still starts at 0. An empty source
    // leaves `Count` at 0 and nothing is written.
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  if (auto* memory = As<TMemoryStream>(Source)) {
    // Straight from the source's bytes, without a bounce buffer.
    const int64_t pos = memory->GetPosition();
    // Checked before anything is written, so short input leaves the destination as it was.
    // Subtracting avoids overflow in `pos + Count`: with size 10 and position 8, a count of 3
    // exceeds the remaining 2 and raises.
    if (Count < 0 || pos > memory->GetSize() || Count > memory->GetSize() - pos) {
      throw EReadError(SReadError);
    }
    WriteBuffer(memory->Memory() + pos, Count);
    // The bytes were taken without `Read`, so the source's position has to be advanced by hand.
    memory->SetPosition(pos + Count);
    return Count;
  }
  constexpr int64_t kChunk = 64 * 1024;
  uint8_t buffer[8192];
  const int64_t total = Count;
  while (Count > 0) {
    // The buffer bounds each step: 20000 bytes go as 8192, 8192 and 3616. Here a source that ends
    // early raises after the earlier chunks are already written.
    const int64_t n = std::min<int64_t>({Count, kChunk, static_cast<int64_t>(sizeof buffer)});
    Source->ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    Count -= n;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::TMemoryStream(std::span<const uint8_t> Bytes) {
  WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // Writing left the position at the end; readers expect the start.
  FPosition = 0;
}

TMemoryStream::TMemoryStream(std::string_view Bytes)
    : TMemoryStream(std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size())) {}

TMemoryStream::~TMemoryStream() {
  FreeBlock(FMemory, static_cast<std::size_t>(FCapacity));
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  // The position may lie beyond the end, where `FSize - FPosition` would be negative.
  if (Count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = FPosition + Count;
  // Growing by half plus 64 keeps small appends from reallocating each time: from empty, 10 bytes
  // ask for 64; at capacity 64, a write ending at 65 asks for 160. A larger write asks for exactly
  // its end.
  if (end > FCapacity) Reserve(std::max(end, FCapacity + FCapacity / 2 + 64));
  PlaceWrite(FMemory, FPosition, FSize, Buffer, Count);
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, uint16_t Origin) {
  FPosition = SeekTarget(FPosition, FSize, Offset, Origin);
  return FPosition;
}

bool TMemoryStream::ViewBytes(std::span<const uint8_t>& Bytes) noexcept {
  Bytes = {FMemory, static_cast<std::size_t>(FSize)};
  return true;
}

// The address is at `FSize`, not at the position, so the later `Write` skips its copy only when
// the position stands at the end. That write fits the capacity reserved here, so the block does
// not move under the caller.
uint8_t* TMemoryStream::RoomPastEnd(int64_t Count) {
  Reserve(FSize + Count);
  return FMemory + FSize;
}

std::string TMemoryStream::DataString() const {
  return {reinterpret_cast<const char*>(FMemory), static_cast<std::size_t>(FSize)};
}

void TMemoryStream::Reserve(int64_t NewCapacity) {
  if (NewCapacity <= FCapacity) return;
  auto capacity = static_cast<std::size_t>(FCapacity);
  FMemory = GrowBlock(FMemory, capacity, static_cast<std::size_t>(NewCapacity));
  // Assigned only once `GrowBlock` has returned, so an exception from it leaves the members as
  // they were.
  FCapacity = static_cast<int64_t>(capacity);
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(SMemoryStreamError);
  Reserve(NewSize);
  // Bytes left from before a shrink may still lie in the block: cut from 10 to 4 and grown to 8,
  // bytes 4 to 7 must read as zeros.
  if (NewSize > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(NewSize - FSize));
  FSize = NewSize;
  FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Clear() {
  FreeBlock(FMemory, static_cast<std::size_t>(FCapacity));
  // The destructor frees `FMemory` again, so it must not keep the released address.
  FMemory = nullptr;
  FSize = FCapacity = FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  const int64_t size = Stream->GetSize();
  // The old contents are given up here, before reading; a source that then falls short raises and
  // they do not come back.
  SetSize(size);
  if (size != 0) Stream->ReadBuffer(FMemory, size);
  FPosition = 0;
}

// Writes all the bytes whatever this stream's position, which stays put, and starts at the
// target's current position.
void TMemoryStream::SaveToStream(TStream* Stream) {
  if (FSize != 0) Stream->WriteBuffer(FMemory, FSize);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  // The stream passed in may be a temporary file's or one in memory, so the callback uses nothing
  // beyond `TStream`.
  WriteFileAtomically(FileName, [this](TStream& File) { SaveToStream(&File); });
}

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  TFileSystem& fs = FileSystem();
  if (Mode == fmCreate) {
    FHandle = fs.Open(FileName, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (FHandle < 0) throw EFCreateError(Format(SFCreateError, {FileName}));
  } else {
    static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // The low two bits choose the access and bits 4 to 7 the sharing: 0x0022 opens with `O_RDWR`
    // and takes a shared lock. `fmCreate` has all bits set, so it is compared whole before any
    // masking.
    const unsigned access = Mode & 3u;
    if (access > 2) throw EFOpenError(Format(SFOpenError, {FileName}));
    FHandle = fs.Open(FileName, kAccess[access], 0);
    if (FHandle < 0) throw EFOpenError(Format(SFOpenError, {FileName}));
  }
  int lock = 0;
  const unsigned share = Mode == fmCreate ? unsigned{fmShareExclusive} : (Mode & 0xF0u);
  if (share == fmShareExclusive) lock = LOCK_EX;
  if (share == fmShareDenyWrite) lock = LOCK_SH;
  // `LOCK_NB` makes a conflicting lock fail at once instead of waiting for the other holder.
  if (lock != 0 && fs.Lock(FHandle, lock | LOCK_NB) != 0) {
    // A constructor that throws never runs its destructor, so the handle is closed here.
    fs.Close(FHandle);
    FHandle = -1;
    if (Mode == fmCreate) throw EFCreateError(Format(SFCreateError, {FileName}));
    throw EFOpenError(Format(SFOpenError, {FileName}));
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) FileSystem().Close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t n = ReadHandle(FHandle, Buffer, Count);
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t n = WriteHandle(FHandle, Buffer, Count);
  // A failure becomes 0, which `WriteBuffer` turns into `EWriteError`; direct callers must check
  // the count.
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t Offset, uint16_t Origin) {
  return SeekHandle(FHandle, Offset, Origin);
}

void TFileStream::SetSize(int64_t NewSize) {
  if (FileSystem().Truncate(FHandle, NewSize) != 0) throw EWriteError(SWriteError);
  // A position left past the new end would make the next write leave a gap.
  if (GetPosition() > NewSize) SetPosition(NewSize);
}

void TFileStream::Flush() {
  if (FileSystem().Sync(FHandle) != 0) throw EWriteError(SWriteError);
}

}  // namespace host
