//===- tests/compile_fail/ConstWalk.cpp - A const node hands out const nodes only -===//
#include "Treecoll.h"

void Walk(const Treecoll::TTreeCollection& Root) {
  for (const Treecoll::TTreeCollection* n : Root.Descendants()) (void)n->GetCaption();
  const Treecoll::TTreeCollection* first = Root.GetFirstChild();
  (void)first;
#ifdef QUORVEL_EXPECT_COMPILE_ERROR
  Treecoll::TTreeCollection* next = Root.GetNext();
  next->SetCaption("changed through a const tree");
#endif
}
