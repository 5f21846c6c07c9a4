//===- bench/MemoryInUse.h - The memory that the trees of a benchmark take -*- C++ -*-===//
#pragma once

#include <malloc.h>

#include "host/system/BlockPool.h"

namespace quorvelbench {

/// The bytes that the heap holds in use (glibc's statistics, chunk overhead counted, mapped
/// blocks included) and the node pool's blocks in use on this thread: the memory of the trees
/// built on this thread, whether their nodes and child arrays came from the heap or the pool
/// (whose regions, with glibc's defaults, are mappings of their own and not counted twice).
inline double MemoryInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd + host::PoolBytesTaken());
}

}  // namespace quorvelbench
