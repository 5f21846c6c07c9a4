//===- design/OpenWindows.h - The tree editor windows that exist (private) -*- C++ -*-===//
//
// Not installed and not part of the API. Every `TTreeCollEdit` enters itself here when made
// and leaves when freed, so that `TreeCollectionDestroying` can reach the windows of a tree.
#pragma once

#include <vector>

#include "treecoll/TreeNode.h"

namespace Trcolled {

class TTreeCollEdit;

/// The windows in the order they were made. Used on the user-interface thread only.
std::vector<TTreeCollEdit*>& OpenWindows();

/// The tree unit's node-going hook: tells the windows that `Node` (or, with `ChildrenOnly`, its
/// children) is about to be destroyed.
void NodeGoing(Treecoll::TTreeCollection* Node, bool ChildrenOnly);

}  // namespace Trcolled
