//===- tests/compile_fail/AddNotANode.cpp - Typed Add takes node classes only -===//
#include "Treecoll.h"

class TNotANode : public host::TPersistent {
  QUORVEL_CLASS(TNotANode, host::TPersistent)
};

void AddTyped(Treecoll::TTreeCollection& Root) {
  Root.Add<Treecoll::TTreeCollection>("a node");
#ifdef QUORVEL_EXPECT_COMPILE_ERROR
  Root.Add<TNotANode>("not a node");
#endif
}
