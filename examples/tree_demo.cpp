//===- examples/tree_demo.cpp - Build a small tree of a derived node class and print it -===//
#include <cstdio>
#include <string>

#include "Treecoll.h"
#include "host/classes/ClassRegistry.h"

namespace {

// A node class of the application: every child it creates is a TTopic too.
class TTopic : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TTopic, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
  Treecoll::TTreeCollectionClass InternalGetClass() override { return StaticClass(); }
};

}  // namespace

int main() {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TTopic::StaticClass());

  TTopic root(nullptr);
  root.SetCaption("Garden");
  Treecoll::TTreeCollection* trees = root.Add("Trees", "TTopic");
  trees->Add("Oak", "TTopic");
  trees->Add("Birch", "TTopic");
  trees->Add("Apple", "TTopic")->Add("Bramley", "TTopic");
  Treecoll::TTreeCollection* beds = root.Add("Beds", "TTopic");
  beds->SetCount(2);  // children made with _Add, so of class TTopic, captioned Item#0, Item#1
  root.AlphaSort(true);

  for (Treecoll::TTreeCollection* n = &root; n != nullptr; n = n->GetNext()) {
    std::printf("%*s%s  [%s, path %s]\n", 2 * n->GetLevel(), "", n->GetCaption().c_str(),
                n->ClassName().c_str(), n->GetIndexPath().c_str());
  }
  const Treecoll::TTreeCollection* found = root.GetItemOnPath("Garden.Trees.Apple.Bramley");
  std::printf("Garden.Trees.Apple.Bramley is at index path %s\n",
              found != nullptr ? found->GetIndexPath().c_str() : "(not found)");
  return 0;
}
