//===- tree/NodeMemory.h - Storage of tree nodes (internal) -*- C++ -*-===//
//
// Internal to the library; not installed. Nodes made in bulk (a tree of a million is loaded,
// or added child by child, and destroyed at once) take their storage from regions of 2 MiB
// marked for transparent huge pages, recycled through free lists by size instead of going
// back to the system: touching fresh memory page by page costs more than building the node in
// it. Every other node is an ordinary heap block; `FreeNode` tells the two apart by address.
#pragma once

#include <cstddef>

namespace Treecoll::detail {

/// While one lives, the nodes the calling thread makes come from the pool. Scopes nest.
class TPooledNodes {
 public:
  TPooledNodes() noexcept;
  ~TPooledNodes();
  TPooledNodes(const TPooledNodes&) = delete;
  TPooledNodes& operator=(const TPooledNodes&) = delete;

 private:
  bool FSaved;
};

/// Storage for one node of `Size` bytes, aligned as its class needs (as `operator new` aligns,
/// except that an odd multiple of 8 bytes gets 8): from the pool inside
/// a `TPooledNodes` scope, else from `operator new`. Raises `std::bad_alloc` when memory is
/// refused.
void* AllocateNode(std::size_t Size);
/// Gives back storage that `AllocateNode(Size)` handed out, with the same `Size`.
void FreeNode(void* Block, std::size_t Size) noexcept;

}  // namespace Treecoll::detail
