//===- host/system/LargeBlocks.cpp - Heap blocks on huge pages -===//
#include "host/system/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace host {

namespace {

// From this capacity on, a block grows by half at least and in whole huge pages.
constexpr std::size_t kLarge = 2 * kHugePage;

// Marks the whole huge pages inside the block for huge pages (a hint only), so that they fill
// in 2 MiB faults. The pages are not filled ahead: the room a buffer grows by is used by half
// on the average, and filling it all would make the unused half resident.
void AdviseHugePages(void* Block, std::size_t Bytes) noexcept {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<uintptr_t>(Block);
  const uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  const uintptr_t last = (start + Bytes) / kHugePage * kHugePage;
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  (void)Block;
  (void)Bytes;
}

}  // namespace

uint8_t* GrowBlock(uint8_t* Block, std::size_t& Capacity, std::size_t Wanted) {
  if (Wanted <= Capacity) return Block;
  std::size_t capacity = Wanted;
  if (Wanted >= kLarge) {
    // Growing in large steps keeps the number of moves logarithmic.
    capacity = std::max(Wanted, Capacity + Capacity / 2);
    capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
  }
  void* grown = std::realloc(Block, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  if (capacity >= kLarge) AdviseHugePages(grown, capacity);
  Capacity = capacity;
  return static_cast<uint8_t*>(grown);
}

void FreeBlock(uint8_t* Block, std::size_t) noexcept {
  std::free(Block);
}

uint8_t* AllocateHugePages(std::size_t Count) noexcept {
  auto* pages = static_cast<uint8_t*>(std::aligned_alloc(kHugePage, Count * kHugePage));
  if (pages == nullptr) return nullptr;
  // Not filled in ahead: heap memory used before is there already, and asking for it would
  // walk its page table entry by entry.
  AdviseHugePages(pages, Count * kHugePage);
  return pages;
}

void FreeHugePages(uint8_t* Pages) noexcept {
  std::free(Pages);
}

}  // namespace host
