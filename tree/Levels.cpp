//===- tree/Levels.cpp - The per-depth index of a tree -===//
#include "treecoll/Levels.h"

#include <memory>

#include "host/classes/Batch.h"

namespace Treecoll {

// Mirrors a tree in two helper trees: `FLevels` has one child per depth, whose children refer to
// the nodes at that depth, and `FLeaves` lists the childless nodes. The constructor builds both
// and then installs `Changed` as the tree's handler, so a reported change rebuilds them from
// scratch. The destructor puts the earlier handler back before it frees them.
TLevels::TLevels(TTreeCollection* ATree)
    : FLeaves(std::make_unique<TTreeCollection>(nullptr)),
      FLevels(std::make_unique<TTreeCollection>(nullptr)) {
  if (ATree == nullptr) return;
  SetTreeCollection(ATree);
  FOldOnChange = TChangeHandler(ATree->GetOnChange());
  ATree->SetonChange(TTreeCollectionOnChange::Bind<&TLevels::Changed>(this));
  FInstalledOn = ATree;
}

TLevels::~TLevels() {
  if (FInstalledOn != nullptr && FInstalledOn != FTree)
    FInstalledOn->SetonChange(FOldOnChange.Method());
  if (FTree != nullptr) FTree->SetonChange(FOldOnChange.Method());
  FLevels.reset();
  FLeaves.reset();
  FTree = nullptr;
}

void TLevels::SetTreeCollection(TTreeCollection* Value) {
  if (Value != nullptr) {
    // Set before the call because `Changed` reads `FTree` and ignores its argument.
    FTree = Value;
    Changed(Value);
  } else {
    FLevels->Clear();
    FLeaves->Clear();
    FTree = nullptr;
  }
}

void TLevels::Changed(TTreeCollection*) {
  // The levels' batch is closed first, then the leaves'.
  host::InBatch(*FLeaves, [&] {
    host::InBatch(*FLevels, [&] {
      FLevels->Clear();
      FLeaves->Clear();
      if (FTree == nullptr) return;
      // A pre-order walk of the descendants that keeps track of the depth as it goes down and up.
      int32_t depth = 0;
      // For children A (with A1, A2) and B, level 0 gets A and B, level 1 gets A1 and A2, and the
      // leaves are A1, A2, B. The root itself is not listed.
      for (TTreeCollection* node = FTree->GetFirstChild(); node != nullptr;) {
        while (FLevels->GetCount() <= depth) new TTreeCollection(FLevels.get());
        (new TTreeCollection(FLevels->GetItem(depth)))->SetData(node);
        if (node->GetCount() > 0) {
          node = node->GetFirstChild();
          ++depth;
          continue;
        }
        (new TTreeCollection(FLeaves.get()))->SetData(node);
        // Climbs until a sibling follows: after A2 it returns to A at depth 0 and moves on to B.
        while (node != FTree && node->GetNextSibling() == nullptr) {
          node = node->GetCollection();
          --depth;
        }
        // Stopping at `FTree` keeps the walk out of the root's own siblings.
        node = node == FTree ? nullptr : node->GetNextSibling();
      }
    });
  });
}

}  // namespace Treecoll
