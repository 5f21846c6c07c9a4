//===- tree/NodeInternals.h - What the stream needs of a node's inside (internal) -*- C++ -*-===//
//
// Internal to the library; not installed.
#pragma once

#include <new>

#include "treecoll/TreeNode.h"

namespace Treecoll::detail {

struct TNodeInternals {
  /// Gives `Node`'s child list room for `Count` entries when it has less. Only a saving of
  /// later growth: when the memory is refused, the list stays as it was.
  static void ReserveChildren(TTreeCollection& Node, int32_t Count) noexcept {
    if (Count <= Node.FList.Capacity()) return;
    try {
      Node.FList.SetCapacity(Count);
    } catch (const std::bad_alloc&) {
    }
  }
};

}  // namespace Treecoll::detail
