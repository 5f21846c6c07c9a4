//===- tree/Copying.cpp - Copying one node's content into another -===//
//
// Replaced by the stream-based copy once the tree stream exists.
#include "treecoll/TreeNode.h"

namespace Treecoll {

void TTreeCollection::Assign(host::TPersistent* Source) {
  host::TPersistent::Assign(Source);
}

void TTreeCollection::SetItem(int32_t Index, TTreeCollection* Value) {
  if (TTreeCollection* item = GetItem(Index)) item->Assign(Value);
}

}  // namespace Treecoll
