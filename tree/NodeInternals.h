//===- tree/NodeInternals.h - What the stream and the node's own parts need of its inside -*- C++
//-*-===//
//
// Internal to the library; not installed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "treecoll/TreeNode.h"

namespace Treecoll::detail {

/// The rarely set fields of a node.
struct TNodeExtras {
  TTreeCollectionOnChange OnChange;
  host::TObject* Data = nullptr;
  /// The owner field of a node without parent.
  host::TPersistent* Owner = nullptr;
  /// Found on the first call that finds one, kept for the life of the node.
  std::optional<std::string> PropName;
  /// The nodes without parent whose `Owner` names this node: cleared when it goes.
  std::vector<TTreeCollection*> Named;
  /// This node's place in `Named` of the node its `Owner` names, or -1.
  int32_t NamedAt = -1;
  /// The records kept from a stream read with `TReadOptions::KeepUnknown`.
  TKeptDataPtr Kept;
};

struct TNodeInternals {
  /// Gives `Node`'s child list room for `Count` entries when it has less. Memory refused here
  /// raises `std::bad_alloc` like any other allocation of a load, with the list as it was.
  static void ReserveChildren(TTreeCollection& Node, int32_t Count) {
    if (Count > Node.FList.Capacity()) Node.FList.SetCapacity(Count);
  }

  /// `SetCaption` for a caption read from a stream: a node just made has an empty one, which
  /// takes the bytes by the shorter way of an append.
  static void TakeCaption(TTreeCollection& Node, std::string_view Value) {
    if (Node.FCaption.empty()) {
      Node.FCaption.append(Value);
    } else {
      Node.FCaption.assign(Value);
    }
  }

  /// Makes `Owner` the owner field of `Node`, which has no parent; a node named so clears it
  /// when it goes. When memory for that is refused, the field becomes nil instead.
  static void NameOwner(TTreeCollection& Node, host::TPersistent* Owner) noexcept;
  /// Empties the owner field of `Node`.
  static void ForgetOwner(TTreeCollection& Node) noexcept;
  /// What a block does when its node goes: leaves the list of the node its owner names and
  /// clears the owner of the nodes that name its node.
  static void Release(TNodeExtras& Extras) noexcept;

 private:
  // Takes the block's node off the list of the node its owner names.
  static void Unlist(TNodeExtras& Extras) noexcept;
};

}  // namespace Treecoll::detail
