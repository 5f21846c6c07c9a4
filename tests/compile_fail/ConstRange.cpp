//===- tests/compile_fail/ConstRange.cpp - Ranges from a const node yield const nodes -===//
#include "Treecoll.h"

void Rename(const Treecoll::TTreeCollection& Root) {
  for (const Treecoll::TTreeCollection* child : Root.Children()) (void)child->GetCaption();
#ifdef QUORVEL_EXPECT_COMPILE_ERROR
  for (Treecoll::TTreeCollection* child : Root.Children()) child->SetCaption("x");
#endif
}
