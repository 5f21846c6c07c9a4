//===- tree/Copying.cpp - Copying a node with its subtree through the tree stream -===//
#include <vector>

#include "host/Classes.h"
#include "host/classes/Batch.h"
#include "treecoll/Filer.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

namespace {

// True when a node of the subtree of `Root` keeps records from a stream; a copy of such a
// subtree keeps them too.
bool KeepsRecords(TTreeCollection* Root) {
  std::vector<TTreeCollection*> pending{Root};
  while (!pending.empty()) {
    TTreeCollection* node = pending.back();
    pending.pop_back();
    if (node->KeptData() != nullptr) return true;
    for (int32_t i = 0; i < node->GetCount(); ++i) pending.push_back(node->GetItem(i));
  }
  return false;
}

}  // namespace

void TTreeCollection::Assign(host::TPersistent* Source) {
  auto* source = host::As<TTreeCollection>(Source);
  if (source == nullptr) return host::TPersistent::Assign(Source);
  // The source is written before the target is cleared, so that a source inside the target's
  // own subtree (the target itself included) is copied as it was before the call.
  host::TMemoryStream stream;
  WriteCollectionToStream(source, &stream);
  stream.SetPosition(0);
  const TReadOptions options{KeepsRecords(source)};
  host::InBatch(*this, [&] {
    Clear();
    if (detail::TKeptData* kept = KeptData())
      kept->Records.clear();  // the source's take their place
    ReadCollectionFromStream(this, &stream, options);
  });
}

void TTreeCollection::SetItem(int32_t Index, TTreeCollection* Value) {
  if (TTreeCollection* item = GetItem(Index)) item->Assign(Value);
}

}  // namespace Treecoll
