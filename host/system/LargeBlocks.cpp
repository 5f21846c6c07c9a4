//===- host/system/LargeBlocks.cpp - Heap blocks on huge pages -===//
#include "host/system/LargeBlocks.h"

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace host {

namespace {

// From this capacity on, a block grows by half at least and in whole huge pages.
constexpr std::size_t kLarge = 2 * kHugePage;

uintptr_t RoundUpToHugePages(uintptr_t Bytes) noexcept {
  return (Bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Marks the whole huge pages inside the block for huge pages (a hint only), so that they fill
// in 2 MiB faults. The pages are not filled ahead: the room a buffer grows by is used by half
// on the average, and filling it all would make the unused half resident.
void AdviseHugePages(void* Block, std::size_t Bytes) noexcept {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<uintptr_t>(Block);
  const uintptr_t first = RoundUpToHugePages(start);
  const uintptr_t last = (start + Bytes) / kHugePage * kHugePage;
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  (void)Block;
  (void)Bytes;
}

// The largest blocks of up to kMaxSpare bytes that buffers gave back, kept for the next buffers
// that grow large where the heap would hand them to the system: one for each of the buffers
// that grow at once in a save or a load (the writer's bytes and its stack of frames; the
// reader's two stacks). The limit covers the image of a tree of ten million nodes.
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
// nil when none does.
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

bool ProbeHeapKeepsLargeBlocks() noexcept {
#if defined(__GLIBC__)
  // glibc maps a block above its threshold on its own and unmaps it when it is freed, unless
  // the program told it not to; a probe block shows which. The threshold moves with the blocks
  // freed, up to 32 MiB unless the program set it, and a free chunk of the heap that is large
  // enough serves any block without a mapping, so the probe is larger than both (and never
  // touched).
  const struct mallinfo2 heap = mallinfo2();
  const std::size_t size = std::max(std::size_t{32} << 20, heap.fordblks) + 4096;
  void* probe = std::malloc(size);
  const bool mapped = probe != nullptr && mallinfo2().hblkhd > heap.hblkhd;
  std::free(probe);
  return !mapped;
#else
  return false;
#endif
}

bool HeapKeepsLargeBlocks() noexcept {
  static const bool keeps = ProbeHeapKeepsLargeBlocks();
  return keeps;
}

uint8_t* GrowBlock(uint8_t* Block, std::size_t& Capacity, std::size_t Wanted) {
  if (Wanted <= Capacity) return Block;
  std::size_t capacity = Wanted;
  if (Wanted >= kLarge) {
    // Growing in large steps keeps the number of moves logarithmic.
    capacity = RoundUpToHugePages(std::max(Wanted, Capacity + Capacity / 2));
  }
  // A block that becomes large takes a kept one where there is one, rather than fresh pages.
  if (Capacity < kLarge && capacity >= kLarge && !HeapKeepsLargeBlocks()) {
    if (void* spare = TakeSpare(capacity)) {
      if (Capacity != 0) std::memcpy(spare, Block, Capacity);
      std::free(Block);
      Capacity = capacity;
      return static_cast<uint8_t*>(spare);
    }
  }
  void* grown = std::realloc(Block, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  // A block the heap maps of its own comes as fresh pages, and a fresh huge page is cleared at
  // the first write whole, which costs milliseconds where the system is short of free huge
  // pages or backs them lazily (a virtual machine): those blocks keep small pages. The heap's
  // own memory is mostly there already.
  if (capacity >= kLarge && HeapKeepsLargeBlocks()) AdviseHugePages(grown, capacity);
  Capacity = capacity;
  return static_cast<uint8_t*>(grown);
}

void FreeBlock(uint8_t* Block, std::size_t Capacity) noexcept {
  if (Capacity >= kLarge && Capacity <= kMaxSpare && !HeapKeepsLargeBlocks()) {
    std::free(KeepSpare(Block, Capacity));
    return;
  }
  std::free(Block);
}

uint8_t* AllocateHugePages(std::size_t Count) noexcept {
  const std::size_t bytes = Count * kHugePage;
  if (HeapKeepsLargeBlocks()) {
    // Not filled in ahead: heap memory used before is there already, and asking for it would
    // walk its page table entry by entry.
    auto* pages = static_cast<uint8_t*>(std::aligned_alloc(kHugePage, bytes));
    if (pages != nullptr) AdviseHugePages(pages, bytes);
    return pages;
  }
  // A mapping of its own, one huge page larger so that a boundary lies inside; the rest goes
  // back. Filled in at once, since faulting it in piece by piece costs more, and with the
  // small pages at hand: marked only then, so that the system may merge them into huge pages
  // in the background instead of clearing fresh ones (see GrowBlock).
  void* mapped =
      mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(mapped);
  const std::size_t lead =
      RoundUpToHugePages(reinterpret_cast<uintptr_t>(start)) - reinterpret_cast<uintptr_t>(start);
  if (lead != 0) munmap(start, lead);
  munmap(start + lead + bytes, kHugePage - lead);
  uint8_t* pages = start + lead;
#ifdef MADV_POPULATE_WRITE
  madvise(pages, bytes, MADV_POPULATE_WRITE);
#endif
  AdviseHugePages(pages, bytes);
  return pages;
}

void FreeHugePages(uint8_t* Pages, std::size_t Count) noexcept {
  if (Pages == nullptr) return;
  if (HeapKeepsLargeBlocks()) return std::free(Pages);
  munmap(Pages, Count * kHugePage);
}

}  // namespace host
