//===- host/system/LargeBlocks.h - Memory of many megabytes (internal) -*- C++ -*-===//
//
// Internal to the host; not installed. The one place that decides how memory of many
// megabytes is taken from the system and given back: the growing buffers of the memory streams
// and of the tree writer, and the fixed regions of the node pool. Large blocks are mappings of
// whole huge pages, marked for transparent huge pages where the system has them (only a hint):
// filling tens of megabytes page by page costs more than writing them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

/// The size of a transparent huge page on x86-64 and arm64, the unit large blocks come in.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

/// A buffer for `Wanted` bytes or more that holds the `Capacity` bytes of `Block` (nil with a
/// capacity of 0 for none, else what this function returned), which it replaces. Below a few
/// megabytes a heap block, grown in place where the heap can; above, a mapping of whole huge
/// pages grown by half at least and moved rather than copied, or the block a buffer of that
/// size gave back. `Capacity` becomes the new capacity; every byte of the old capacity keeps
/// its value (bytes past the caller's end may be in use), the others are unspecified. Raises
/// `std::bad_alloc` when memory is refused, with `Block` and `Capacity` as they were.
uint8_t* GrowBlock(uint8_t* Block, std::size_t& Capacity, std::size_t Wanted);

/// Gives back a block of `Capacity` bytes that `GrowBlock` returned (nil with 0 does nothing).
void FreeBlock(uint8_t* Block, std::size_t Capacity) noexcept;

/// One huge page on a huge-page boundary, filled in at once, for the life of the process; nil
/// when the system refuses.
uint8_t* MapHugePage() noexcept;

}  // namespace host
