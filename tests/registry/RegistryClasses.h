//===- tests/registry/RegistryClasses.h - Node classes to register ------===//
#pragma once

#include "Treecoll.h"

namespace registry_test {

// Declares three node classes that inherit the tree collection's constructors and add no
// behaviour, so that registry tests have distinct class identities to enter, remove and compare.
class TP : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TP, Treecoll::TTreeCollection)
 public:
  using TTreeCollection::TTreeCollection;
};
class TQ : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TQ, Treecoll::TTreeCollection)
 public:
  using TTreeCollection::TTreeCollection;
};
class TR : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TR, Treecoll::TTreeCollection)
 public:
  using TTreeCollection::TTreeCollection;
};

}  // namespace registry_test
