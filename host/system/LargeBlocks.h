//===- host/system/LargeBlocks.h - Memory of many megabytes (internal) -*- C++ -*-===//
//
// Internal to the host; not installed. The one place that decides how memory of many
// megabytes is taken from the system and given back: the growing buffers of the memory streams
// and of the tree writer, the stacks of the walks down a tree, and the fixed regions of the
// node pool. Large blocks are mappings of whole huge pages, marked for transparent huge pages
// where the system has them (only a hint): filling tens of megabytes page by page costs more
// than writing them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace host {

/// The size of a transparent huge page on x86-64 and arm64, the unit large blocks come in.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

/// A buffer for `Wanted` bytes or more that holds the `Capacity` bytes of `Block` (nil with a
/// capacity of 0 for none, else what this function returned), which it replaces. Below a few
/// megabytes a heap block, grown in place where the heap can; above, a mapping of whole huge
/// pages grown by half at least and moved rather than copied, or the block a buffer of that
/// size gave back (the largest kept one, if it holds them). `Capacity` becomes the new capacity;
/// every byte of the old capacity keeps its value (bytes past the caller's end may be in use), the
/// others are unspecified. Raises `std::bad_alloc` when memory is refused, with `Block` and
/// `Capacity` as they were.
uint8_t* GrowBlock(uint8_t* Block, std::size_t& Capacity, std::size_t Wanted);

/// Gives back a block of `Capacity` bytes that `GrowBlock` returned (nil with 0 does nothing).
/// The largest few mappings given back are kept, filled in, for the next buffers that grow
/// large: a program that saves and loads big trees again and again then writes into memory
/// that is already there instead of having fresh pages cleared for each buffer.
void FreeBlock(uint8_t* Block, std::size_t Capacity) noexcept;

/// One huge page on a huge-page boundary, filled in at once, for the life of the process; nil
/// when the system refuses.
uint8_t* MapHugePage() noexcept;

/// A stack of trivially copyable items in a block of `GrowBlock`: the walk down a chain of ten
/// million nodes keeps as many frames, and such a block grows without copying and is kept for
/// the next walk, where a vector's storage would be mapped and cleared afresh for every walk.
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
