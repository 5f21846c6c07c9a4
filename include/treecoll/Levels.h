//===- treecoll/Levels.h - The level index TLevels (include Treecoll.h) -*- C++ -*-===//
//
// `TLevels` indexes a tree by depth: for each depth below the indexed top node (whose children
// have depth 0) a level node lists entries for the nodes at that depth in tree order, and a
// leaf node lists entries for the nodes without children in tree order. Entries are base
// `TTreeCollection` nodes whose data reference (`GetData`) names the indexed node.
//
// The index installs itself as the change handler of the tree given to its constructor and
// rebuilds itself completely on every change that tree reports. It owns its level nodes and
// entries, never the indexed nodes.
//
// Rows as typed views: `Row(depth)` gives the indexed nodes at a depth, `LeafNodes()` the
// indexed leaves and `Rows()` every row, top first; each yields `TTreeCollection*` (the entries'
// data references read back), is random access, and stays valid until the next rebuild.
//
// Lifetime: an index must be destroyed before the trees it was given. Its destructor gives
// the handler saved at construction back to the tree it was constructed with and to the tree
// current at that time, so that no node of either keeps calling the destroyed index.
#pragma once

#include <cstdint>
#include <memory>
#include <ranges>

#include "host/classes/Persistent.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

class TLevels : public host::TPersistent {
  QUORVEL_CLASS(TLevels, host::TPersistent)

 public:
  /// Without `ATree` the index is empty and no handler is installed. With `ATree` the index
  /// is built, the tree's handler is saved, and this index's `Changed` becomes the handler of
  /// `ATree` and its whole subtree. In C++ the build inside the constructor runs the base
  /// `Changed`, not an override.
  explicit TLevels(TTreeCollection* ATree);
  /// Gives the saved handler (or none, when the tree had none) back to the whole subtree of
  /// the tree given to the constructor and of the current tree, then destroys the level nodes
  /// and entries. The indexed nodes are not touched apart from their handlers.
  ~TLevels() override;

  /// The level node for depth `Index`; nil when `Index` is negative or not below `GetDepth`.
  TTreeCollection* GetLevel(int32_t Index) const noexcept { return FLevels->GetItem(Index); }
  /// The number of level nodes: one more than the greatest depth, 0 for a tree without
  /// children.
  int32_t GetDepth() const noexcept { return FLevels->GetCount(); }
  /// With a node, indexes it (a rebuild through `Changed`); with nil, empties the index. It
  /// installs and removes no handler, so a tree set here does not rebuild the index when it
  /// changes.
  void SetTreeCollection(TTreeCollection* Value);
  /// Rebuilds the whole index from the indexed tree; `Item` is not looked at. This is the
  /// handler installed on the tree. Both index nodes are batched during the rebuild, and the
  /// batches are closed also when it raises, leaving what was built up to then.
  virtual void Changed(TTreeCollection* Item);

  /// The indexed tree, or nil.
  TTreeCollection* GetTree() const noexcept { return FTree; }
  /// The node whose children are the leaf entries.
  TTreeCollection* GetLeaves() const noexcept { return FLeaves.get(); }
  /// The node whose children are the level nodes.
  TTreeCollection* GetLevels() const noexcept { return FLevels.get(); }

  /// The indexed nodes at depth `Depth` (0: the children of the indexed tree) in tree order;
  /// empty when `Depth` is negative or not below `GetDepth`.
  auto Row(int32_t Depth) const noexcept {
    return TChildRange<const TTreeCollection, TIndexedNode>(std::as_const(*FLevels).GetItem(Depth));
  }
  /// The indexed nodes without children, in tree order.
  auto LeafNodes() const noexcept {
    return TChildRange<const TTreeCollection, TIndexedNode>(FLeaves.get());
  }
  /// Every row, depth 0 first.
  auto Rows() const noexcept {
    return TChildRange<const TTreeCollection, TRowOfLevel>(FLevels.get());
  }

 private:
  // The node an entry names.
  struct TIndexedNode {
    TTreeCollection* operator()(const TTreeCollection* Entry) const noexcept {
      return static_cast<TTreeCollection*>(Entry->GetData());
    }
  };
  // The indexed nodes a level node's entries name.
  struct TRowOfLevel {
    TChildRange<const TTreeCollection, TIndexedNode> operator()(
        const TTreeCollection* Level) const noexcept {
      return TChildRange<const TTreeCollection, TIndexedNode>(Level);
    }
  };

  // Holds a handler made from a callable while this index stands in for it.
  TChangeHandler FOldOnChange;
  TTreeCollection* FTree = nullptr;
  std::unique_ptr<TTreeCollection> FLeaves;
  std::unique_ptr<TTreeCollection> FLevels;
  // The tree the handler was installed on by the constructor.
  TTreeCollection* FInstalledOn = nullptr;
};

}  // namespace Treecoll
