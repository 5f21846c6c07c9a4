//===- host/system/BlockPool.h - Pooled small blocks (internal) -*- C++ -*-===//
//
// Internal to the host; not installed. The blocks of up to a kilobyte that are made in bulk
// (the nodes of a tree of a million that is loaded, or added child by child, and their lists
// of children) come from regions of 2 MiB marked for transparent huge pages, recycled through
// free lists by size: touching fresh memory page by page costs more than building the node in
// it, and a heap block for each node leaves the heap in pieces. Where the heap keeps the pages
// of large blocks, regions wholly free go back to it when a large tree is gone (`TrimPool`).
#pragma once

#include <cstddef>

namespace host {

/// While one lives, `TakePoolBlock` on the calling thread takes blocks from the pool. Scopes
/// nest.
class TPooledBlocks {
 public:
  TPooledBlocks() noexcept;
  ~TPooledBlocks();
  TPooledBlocks(const TPooledBlocks&) = delete;
  TPooledBlocks& operator=(const TPooledBlocks&) = delete;

 private:
  bool FSaved;
};

/// A pool block of `Size` bytes, aligned as `operator new` aligns, except that an odd multiple
/// of 8 bytes gets 8; nil outside a `TPooledBlocks` scope, above 1024 bytes, in a build without
/// the pool, or when the system has no memory for it.
void* TakePoolBlock(std::size_t Size) noexcept;
/// Gives back `Block` of `Size` bytes (as taken) when it is a pool block, from any thread;
/// false, with nothing done, when it is not one.
bool GivePoolBlock(void* Block, std::size_t Size) noexcept;
/// Whether `TakePoolBlock` serves the calling thread now: in a scope, in a build with the pool.
bool PoolServesHere() noexcept;
/// Whether `Block` is a pool block (nil is not).
bool IsPoolBlock(const void* Block) noexcept;
/// How many regions the pool holds now.
std::size_t PoolRegionCount() noexcept;
/// The bytes of pool blocks the calling thread cut and holds, less those in its lists: what its
/// pool blocks in use take when no other thread gave any back (for statistics).
std::size_t PoolBytesTaken() noexcept;
/// After many blocks were given back on the calling thread (a large tree is gone), gives the
/// regions whose every block lies free in the thread's lists back to the heap.
void TrimPool() noexcept;

}  // namespace host
