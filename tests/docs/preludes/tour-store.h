// Before the README tour's "Storing a tree": the tour's node class and the root built before.
#include <string>

#include "Treecoll.h"

class TTask : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TTask, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
};

inline void TourBlock(TTask& root) {
