//===- host/classes/Streams.cpp - TStream, TMemoryStream, TFileStream ---===//
#include "host/classes/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Errors.h"
#include "host/classes/FileSystem.h"

namespace host {

// ---------------------------------------------------------------------------------------------
// TStream

int64_t TStream::GetSize() {
  const int64_t pos = Seek(0, soFromCurrent);
  const int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t) {
  throw EStreamError(SSeekNotImplemented);
}

bool TStream::ViewBytes(std::span<const uint8_t>&) noexcept {
  return false;
}

uint8_t* TStream::RoomPastEnd(int64_t) {
  return nullptr;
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
  if (base + Offset < 0) throw EStreamError(SSeekNotImplemented);
  return base + Offset;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count < 0) throw EReadError(SReadError);
  auto* out = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t n = Read(out, Count);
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
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  if (auto* memory = As<TMemoryStream>(Source)) {
    // Straight from the source's bytes, without a bounce buffer.
    const int64_t pos = memory->GetPosition();
    if (Count < 0 || pos > memory->GetSize() || Count > memory->GetSize() - pos) {
      throw EReadError(SReadError);
    }
    WriteBuffer(memory->Memory() + pos, Count);
    memory->SetPosition(pos + Count);
    return Count;
  }
  constexpr int64_t kChunk = 64 * 1024;
  uint8_t buffer[8192];
  const int64_t total = Count;
  while (Count > 0) {
    const int64_t n = std::min<int64_t>({Count, kChunk, static_cast<int64_t>(sizeof buffer)});
    Source->ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    Count -= n;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

namespace {

// Large streams live in their own mappings, on huge pages where the system has them (only a
// hint), and grow by moving the mapping instead of copying the bytes: filling tens of
// megabytes page by page costs more than writing them. A capacity of kLarge or more means
// the block is mapped; below, it comes from malloc.
constexpr int64_t kLarge = int64_t{4} << 20;
constexpr int64_t kHugePage = int64_t{2} << 20;

// ThreadSanitizer does not follow a mapping that `mremap` moves: it would take the bytes of
// unrelated streams on other threads for shared ones. Under it a block grows by a copy.
#if defined(__SANITIZE_THREAD__)
constexpr bool kMovesMappings = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kMovesMappings = false;
#else
constexpr bool kMovesMappings = true;
#endif
#else
constexpr bool kMovesMappings = true;
#endif

// Marks the block for huge pages (a hint only), so that it fills in 2 MiB faults. The pages
// are not filled ahead: the room a stream grows by is used by half on the average, and
// filling it all would make the unused half resident (and keep it so in the spare block).
void AdviseHugePages(uint8_t* Memory, int64_t Capacity) {
#ifdef MADV_HUGEPAGE
  madvise(Memory, static_cast<size_t>(Capacity), MADV_HUGEPAGE);
#endif
  (void)Memory;
  (void)Capacity;
}

// The largest block of up to kMaxSpare bytes that a stream gave back is kept for the next
// stream that grows large: a program that saves again and again then writes into memory
// that is already there instead of having fresh pages cleared for it. The limit covers the
// image of a tree of ten million nodes, so that saving such a tree costs per node what
// saving a small one does.
constexpr int64_t kMaxSpare = int64_t{1} << 30;

struct TSpare {
  std::mutex Lock;
  uint8_t* Memory = nullptr;
  int64_t Capacity = 0;
};

TSpare& Spare() {
  static auto* spare = new TSpare;  // never destroyed: streams may die in static destructors
  return *spare;
}

void Release(uint8_t* Memory, int64_t Capacity) {
  if (Capacity < kLarge) return std::free(Memory);
  if (Capacity <= kMaxSpare) {
    TSpare& spare = Spare();
    std::lock_guard guard(spare.Lock);
    if (Capacity > spare.Capacity) {
      std::swap(Memory, spare.Memory);
      std::swap(Capacity, spare.Capacity);
    }
  }
  if (Memory != nullptr) munmap(Memory, static_cast<size_t>(Capacity));
}

// The kept block when it holds at least `Capacity` bytes (which then becomes its size).
uint8_t* TakeSpare(int64_t& Capacity) {
  TSpare& spare = Spare();
  std::lock_guard guard(spare.Lock);
  if (spare.Capacity < Capacity) return nullptr;
  Capacity = spare.Capacity;
  spare.Capacity = 0;
  return std::exchange(spare.Memory, nullptr);
}

}  // namespace

TMemoryStream::TMemoryStream(std::span<const uint8_t> Bytes) {
  WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  FPosition = 0;
}

TMemoryStream::TMemoryStream(std::string_view Bytes)
    : TMemoryStream(std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size())) {}

TMemoryStream::~TMemoryStream() {
  Release(FMemory, FCapacity);
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = FPosition + Count;
  if (end > FCapacity) Reserve(std::max(end, FCapacity + FCapacity / 2 + 64));
  if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
  // Bytes already standing where they belong (written into the room past the end) stay.
  if (Buffer != FMemory + FPosition) {
    std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
  }
  FPosition = end;
  FSize = std::max(FSize, end);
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

uint8_t* TMemoryStream::RoomPastEnd(int64_t Count) {
  Reserve(FSize + Count);
  return FMemory + FSize;
}

std::string TMemoryStream::DataString() const {
  return {reinterpret_cast<const char*>(FMemory), static_cast<std::size_t>(FSize)};
}

void TMemoryStream::Reserve(int64_t NewCapacity) {
  if (NewCapacity <= FCapacity) return;
  if (NewCapacity < kLarge) {
    void* grown = std::realloc(FMemory, static_cast<size_t>(NewCapacity));
    if (grown == nullptr) throw std::bad_alloc();
    FMemory = static_cast<uint8_t*>(grown);
    FCapacity = NewCapacity;
    return;
  }
  // Growing in large steps keeps the number of moves logarithmic.
  int64_t capacity = std::max(NewCapacity, FCapacity + FCapacity / 2);
  capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
  void* grown = MAP_FAILED;
  if (FCapacity >= kLarge && kMovesMappings) {
    grown = mremap(FMemory, static_cast<size_t>(FCapacity), static_cast<size_t>(capacity),
                   MREMAP_MAYMOVE);
  } else {
    if (uint8_t* spare = TakeSpare(capacity)) {
      grown = spare;
    } else {
      grown = mmap(nullptr, static_cast<size_t>(capacity), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    // Every byte of the old block moves along: bytes past the end may be in use.
    if (grown != MAP_FAILED && FCapacity != 0) {
      std::memcpy(grown, FMemory, static_cast<size_t>(FCapacity));
    }
  }
  if (grown == MAP_FAILED) throw std::bad_alloc();
  if (FCapacity < kLarge) {
    std::free(FMemory);
  } else if (!kMovesMappings) {
    munmap(FMemory, static_cast<size_t>(FCapacity));
  }
  FMemory = static_cast<uint8_t*>(grown);
  FCapacity = capacity;
  AdviseHugePages(FMemory, FCapacity);
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(SMemoryStreamError);
  Reserve(NewSize);
  if (NewSize > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(NewSize - FSize));
  FSize = NewSize;
  FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Clear() {
  Release(FMemory, FCapacity);
  FMemory = nullptr;
  FSize = FCapacity = FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  const int64_t size = Stream->GetSize();
  SetSize(size);
  if (size != 0) Stream->ReadBuffer(FMemory, size);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) {
  if (FSize != 0) Stream->WriteBuffer(FMemory, FSize);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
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
    const unsigned access = Mode & 3u;
    if (access > 2) throw EFOpenError(Format(SFOpenError, {FileName}));
    FHandle = fs.Open(FileName, kAccess[access], 0);
    if (FHandle < 0) throw EFOpenError(Format(SFOpenError, {FileName}));
  }
  int lock = 0;
  const unsigned share = Mode == fmCreate ? unsigned{fmShareExclusive} : (Mode & 0xF0u);
  if (share == fmShareExclusive) lock = LOCK_EX;
  if (share == fmShareDenyWrite) lock = LOCK_SH;
  if (lock != 0 && fs.Lock(FHandle, lock | LOCK_NB) != 0) {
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
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t Offset, uint16_t Origin) {
  return SeekHandle(FHandle, Offset, Origin);
}

void TFileStream::SetSize(int64_t NewSize) {
  if (FileSystem().Truncate(FHandle, NewSize) != 0) throw EWriteError(SWriteError);
  if (GetPosition() > NewSize) SetPosition(NewSize);
}

void TFileStream::Flush() {
  if (FileSystem().Sync(FHandle) != 0) throw EWriteError(SWriteError);
}

}  // namespace host
