//===- tree/NodeInternals.h - What the stream needs of a node's inside (internal) -*- C++ -*-===//
//
// Internal to the library; not installed.
#pragma once

#include "treecoll/TreeNode.h"

namespace Treecoll::detail {

struct TNodeInternals {
  /// Gives `Node`'s child list room for `Count` entries when it has less. Memory refused here
  /// raises `std::bad_alloc` like any other allocation of a load, with the list as it was.
  static void ReserveChildren(TTreeCollection& Node, int32_t Count) {
    if (Count > Node.FList.Capacity()) Node.FList.SetCapacity(Count);
  }
};

}  // namespace Treecoll::detail
