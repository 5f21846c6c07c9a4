// Node classes and a source of classes for the registry's example.
#include <vector>

#include "Treecoll.h"
#include "tools/treecoll/SampleNode.h"

#define NODE_CLASS(Name)                           \
  class Name : public Treecoll::TTreeCollection {  \
    QUORVEL_CLASS(Name, Treecoll::TTreeCollection) \
                                                   \
   public:                                         \
    using TTreeCollection::TTreeCollection;        \
  }
NODE_CLASS(TFolder);
NODE_CLASS(TFile);
#undef NODE_CLASS

std::vector<Treecoll::TTreeCollectionClass> LoadPluginClasses();

inline void DocBlock() {
