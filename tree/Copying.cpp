//===- tree/Copying.cpp - Copying a node with its subtree through the tree stream -===//
#include "host/Classes.h"
#include "treecoll/Filer.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

void TTreeCollection::Assign(host::TPersistent* Source) {
  auto* source = host::As<TTreeCollection>(Source);
  if (source == nullptr) return host::TPersistent::Assign(Source);
  // The source is written before the target is cleared, so that a source inside the target's
  // own subtree (the target itself included) is copied as it was before the call.
  host::TMemoryStream stream;
  WriteCollectionToStream(source, &stream);
  stream.SetPosition(0);
  BeginUpdate();
  try {
    Clear();
    ReadCollectionFromStream(this, &stream);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TTreeCollection::SetItem(int32_t Index, TTreeCollection* Value) {
  if (TTreeCollection* item = GetItem(Index)) item->Assign(Value);
}

}  // namespace Treecoll
