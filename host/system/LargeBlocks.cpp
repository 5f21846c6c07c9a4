//===- host/system/LargeBlocks.cpp - Heap blocks, huge-page mappings and the spare blocks -===//
#include "host/system/LargeBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace host {

namespace {

// A capacity of kLarge or more means the block is a mapping; below, it comes from the heap.
constexpr std::size_t kLarge = 2 * kHugePage;

// ThreadSanitizer does not follow a mapping that `mremap` moves: it would take the bytes of
// unrelated buffers on other threads for shared ones. Under it a block grows by a copy.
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

std::size_t WholeHugePages(std::size_t Bytes) noexcept {
  return (Bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Marks the block for huge pages (a hint only), so that it fills in 2 MiB faults. The pages
// are not filled ahead: the room a buffer grows by is used by half on the average, and
// filling it all would make the unused half resident (and keep it so in the spare block).
void AdviseHugePages(void* Block, std::size_t Bytes) noexcept {
#ifdef MADV_HUGEPAGE
  madvise(Block, Bytes, MADV_HUGEPAGE);
#endif
  (void)Block;
  (void)Bytes;
}

void* MapFresh(std::size_t Bytes) noexcept {
  void* mapped = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mapped == MAP_FAILED ? nullptr : mapped;
}

// The largest blocks of up to kMaxSpare bytes that buffers gave back are kept for the next
// buffers that grow large, one for each of the buffers that grow at once in a save or a load
// (the writer's bytes and its stack of frames; the reader's two stacks). The limit covers the
// image of a tree of ten million nodes, so that saving such a tree costs per node what saving
// a small one does.
constexpr std::size_t kMaxSpare = std::size_t{1} << 30;
constexpr std::size_t kSpares = 2;

struct TSpares {
  std::mutex Lock;
  void* Block[kSpares] = {};
  std::size_t Capacity[kSpares] = {};  // 0 for an empty place
};

TSpares& Spares() {
  static auto* spares = new TSpares;  // never destroyed: buffers may die in static destructors
  return *spares;
}

// The largest kept block when it holds at least `Capacity` bytes (which then becomes its size);
// nil when none does. The largest, because the buffer that first grows large is the one that
// grows most: the writer's bytes before its stack, the reader's frames before its batches.
void* TakeSpare(std::size_t& Capacity) noexcept {
  TSpares& spares = Spares();
  std::lock_guard guard(spares.Lock);
  std::size_t largest = 0;
  for (std::size_t i = 1; i < kSpares; ++i) {
    if (spares.Capacity[i] > spares.Capacity[largest]) largest = i;
  }
  if (spares.Capacity[largest] < Capacity) return nullptr;
  Capacity = std::exchange(spares.Capacity[largest], 0);
  return std::exchange(spares.Block[largest], nullptr);
}

// Keeps `Block` in place of the smallest kept one (or of none) when it is larger; hands back
// the block that is not kept, nil when both are.
void* KeepSpare(void* Block, std::size_t& Capacity) noexcept {
  TSpares& spares = Spares();
  std::lock_guard guard(spares.Lock);
  std::size_t smallest = 0;
  for (std::size_t i = 1; i < kSpares; ++i) {
    if (spares.Capacity[i] < spares.Capacity[smallest]) smallest = i;
  }
  if (Capacity > spares.Capacity[smallest]) {
    std::swap(Block, spares.Block[smallest]);
    std::swap(Capacity, spares.Capacity[smallest]);
  }
  return Block;
}

}  // namespace

uint8_t* GrowBlock(uint8_t* Block, std::size_t& Capacity, std::size_t Wanted) {
  if (Wanted <= Capacity) return Block;
  if (Wanted < kLarge) {
    void* grown = std::realloc(Block, Wanted);
    if (grown == nullptr) throw std::bad_alloc();
    Capacity = Wanted;
    return static_cast<uint8_t*>(grown);
  }
  // Growing in large steps keeps the number of moves logarithmic.
  std::size_t capacity = WholeHugePages(std::max(Wanted, Capacity + Capacity / 2));
  void* grown = nullptr;
  if (Capacity >= kLarge && kMovesMappings) {
    grown = mremap(Block, Capacity, capacity, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) grown = nullptr;
  } else {
    grown = TakeSpare(capacity);
    if (grown == nullptr) grown = MapFresh(capacity);
    if (grown != nullptr && Capacity != 0) std::memcpy(grown, Block, Capacity);
  }
  if (grown == nullptr) throw std::bad_alloc();
  if (Capacity < kLarge) {
    std::free(Block);
  } else if (!kMovesMappings) {
    munmap(Block, Capacity);
  }
  AdviseHugePages(grown, capacity);
  Capacity = capacity;
  return static_cast<uint8_t*>(grown);
}

void FreeBlock(uint8_t* Block, std::size_t Capacity) noexcept {
  if (Capacity < kLarge) return std::free(Block);
  void* block = Capacity <= kMaxSpare ? KeepSpare(Block, Capacity) : Block;
  if (block != nullptr) munmap(block, Capacity);
}

uint8_t* MapHugePage() noexcept {
  // Twice the size, so that a huge-page boundary lies inside; the rest goes back.
  auto* start = static_cast<uint8_t*>(MapFresh(2 * kHugePage));
  if (start == nullptr) return nullptr;
  const std::size_t lead = (kHugePage - reinterpret_cast<uintptr_t>(start) % kHugePage) % kHugePage;
  if (lead != 0) munmap(start, lead);
  munmap(start + lead + kHugePage, kHugePage - lead);
  uint8_t* page = start + lead;
  // Hints only: one huge page, filled at once; faulting it in piece by piece costs more.
  AdviseHugePages(page, kHugePage);
#ifdef MADV_POPULATE_WRITE
  madvise(page, kHugePage, MADV_POPULATE_WRITE);
#endif
  return page;
}

}  // namespace host
