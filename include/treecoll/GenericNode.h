//===- treecoll/GenericNode.h - A node of a class this program lacks (include Treecoll.h) -*- C++
//-*-===//
//
// Read with `TReadOptions::KeepUnknown`, a child whose class is not registered becomes a
// `TGenericNode`: it publishes nothing, keeps every record of its body and the class name of the
// stream, and writes both back unchanged; its children are read as usual.
#pragma once

#include <string>

#include "treecoll/TreeNode.h"

namespace Treecoll {

class TGenericNode : public TTreeCollection {
  QUORVEL_CLASS(TGenericNode, TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
  /// The class name the stream gave this node, written back in its place.
  const std::string& StreamClassName() const noexcept;
};

}  // namespace Treecoll
