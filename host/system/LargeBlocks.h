//===- host/system/LargeBlocks.h - Memory of many megabytes (internal) -*- C++ -*-===//
//
// Internal to the host; not installed. The one place that decides how memory of many
// megabytes is taken and given back: the growing buffers of the memory streams and of the tree
// writer, the stacks of the walks down a tree, and the regions of the block pool. Where the heap
// keeps the pages of large blocks it is given back (`HeapKeepsLargeBlocks`), they are heap
// memory given back when done with, so that a program that saves and loads big trees in turn
// fills the same pages with its images, its nodes and its buffers; where it hands them to the
// system, they are kept for the next buffers and trees instead of having fresh pages cleared for
// each. Blocks of whole huge pages that are already filled in are marked for transparent huge
// pages where the system has them (a hint only), so that it may merge their pages in the
// background; fresh memory is not, since clearing fresh huge pages at the first touch may cost
// far more than small pages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace host {

/// The size of a transparent huge page on x86-64 and arm64, the unit large blocks come in.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

/// A buffer for `Wanted` bytes or more that holds the `Capacity` bytes of `Block` (nil with a
/// capacity of 0 for none, else what this function returned), which it replaces: a heap block
/// grown in place where the heap can, above a few megabytes by half at least and in whole huge
/// pages. `Capacity` becomes the new capacity; every byte of the old capacity keeps its value
/// (bytes past the caller's end may be in use), the others are unspecified. Raises
/// `std::bad_alloc` when memory is refused, with `Block` and `Capacity` as they were.
uint8_t* GrowBlock(uint8_t* Block, std::size_t& Capacity, std::size_t Wanted);

/// Gives back a block of `Capacity` bytes that `GrowBlock` returned (nil with 0 does nothing).
/// Where the heap would hand a large block to the system (see `HeapKeepsLargeBlocks`), the
/// largest few are kept for the next buffers that grow large, so that a program that saves and
/// loads big trees again and again writes into memory that is already there.
void FreeBlock(uint8_t* Block, std::size_t Capacity) noexcept;

/// Whether the heap keeps the pages of a large block that is freed for its next blocks (glibc
/// told not to map large blocks of their own, as a benchmark harness may), rather than handing
/// them to the system. Then large blocks and the pool's regions go back to the heap when done
/// with, where the next images reuse their pages; else they are kept for the next buffers and
/// trees.
bool HeapKeepsLargeBlocks() noexcept;
/// The probe that `HeapKeepsLargeBlocks` makes once, made anew at each call.
bool ProbeHeapKeepsLargeBlocks() noexcept;

/// `Count` huge pages on a huge-page boundary, marked for huge pages; nil when memory is
/// refused. Heap memory where the heap keeps large blocks (see `HeapKeepsLargeBlocks`), else a
/// mapping of their own, filled in at once. `FreeHugePages` gives them back.
uint8_t* AllocateHugePages(std::size_t Count) noexcept;
void FreeHugePages(uint8_t* Pages, std::size_t Count) noexcept;

/// A stack of trivially copyable items in a block of `GrowBlock`: the walk down a chain of ten
/// million nodes keeps as many frames, and such a block grows in place where the heap can,
/// where a vector's storage would be copied at every step of growth.
template <class T>
class TBlockStack {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 16);

 public:
  TBlockStack() = default;
  TBlockStack(const TBlockStack&) = delete;
  TBlockStack& operator=(const TBlockStack&) = delete;
  ~TBlockStack() { FreeBlock(reinterpret_cast<uint8_t*>(FItems), FBytes); }

  bool empty() const noexcept { return FSize == 0; }
  std::size_t size() const noexcept { return FSize; }
  T& back() noexcept { return FItems[FSize - 1]; }
  void push_back(const T& Item) {
    if (FSize == FRoom) Grow();
    FItems[FSize++] = Item;
  }
  void pop_back() noexcept { --FSize; }

 private:
  void Grow() {
    const std::size_t wanted = std::max<std::size_t>(16, FRoom + FRoom / 2) * sizeof(T);
    FItems = reinterpret_cast<T*>(GrowBlock(reinterpret_cast<uint8_t*>(FItems), FBytes, wanted));
    FRoom = FBytes / sizeof(T);
  }

  T* FItems = nullptr;
  std::size_t FSize = 0;
  std::size_t FRoom = 0;
  std::size_t FBytes = 0;
};

}  // namespace host
