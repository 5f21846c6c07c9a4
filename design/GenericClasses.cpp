//===- design/GenericClasses.cpp - Nodes of classes the program lacks, in the window -===//
#include "GenericClasses.h"

namespace Trcolled {

// Recognises generic nodes by their kept data: AddGenericNode stores the class name and the flag
// that the other two functions read. A node without kept data is not generic.
bool IsGeneric(const Treecoll::TTreeCollection& Node) noexcept {
  const Treecoll::detail::TKeptData* kept = Node.KeptData();
  return kept != nullptr && kept->Generic;
}

std::string DisplayClassName(const Treecoll::TTreeCollection& Node) {
  // KeptData() is dereferenced only after IsGeneric has found it non-null.
  return IsGeneric(Node) ? Node.KeptData()->ClassName : std::string(Node.ClassName());
}

Treecoll::TTreeCollection* AddGenericNode(Treecoll::TTreeCollection& Parent,
                                          const std::string& ClassName) {
  auto* node = Parent.Add<Treecoll::TGenericNode>();
  Treecoll::detail::TKeptData& kept = node->MakeKeptData();
  kept.ClassName = ClassName;
  kept.Generic = true;
  return node;
}

}  // namespace Trcolled
