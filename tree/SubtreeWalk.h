//===- tree/SubtreeWalk.h - Pre-order steps without recursion (internal) -*- C++ -*-===//
//
// Internal to the tree sources; not installed. Walks use the parent links and the O(1)
// sibling lookup instead of a stack, so they need no storage and work at any depth.
#pragma once

#include "treecoll/TreeNode.h"

namespace Treecoll::detail {

/// The node after `Node` in depth-first pre-order, not leaving the subtree of `Top`; with a
/// nil `Top` the walk goes on to the end of the whole tree. Nil when the walk is done.
/// `N` is `TTreeCollection` or `const TTreeCollection`.
template <class N>
N* NextInPreOrder(N* Node, const TTreeCollection* Top) noexcept {
  if (Node->GetCount() > 0) return Node->GetFirstChild();
  while (Node != Top && Node != nullptr) {
    if (N* sibling = Node->GetNextSibling()) return sibling;
    Node = Node->GetCollection();
  }
  return nullptr;
}

}  // namespace Treecoll::detail
