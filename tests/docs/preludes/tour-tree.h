// Before the README tour's "Building, walking and sorting a tree": the tour's node class (as the
// block before declares it) and a view whose Changed method the block binds as change handler.
#include <iostream>

#include "Treecoll.h"

class TTask : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TTask, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
};

struct TView {
  void Changed(Treecoll::TTreeCollection*) {}
};

inline void TourBlock(TView& view) {
