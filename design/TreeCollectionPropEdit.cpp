//===- design/TreeCollectionPropEdit.cpp - The property editor of tree properties -===//
#include "Trcolled.h"
#include "TreecollDesign.h"

namespace Treecoll {

void TTreeCollectionPropEdit::Edit() {
  if (GetPropType()->Kind != host::tkClass) return;
  // Registered for tree-typed properties only, so the object is taken as a tree unchecked.
  auto* tree = static_cast<TTreeCollection*>(reinterpret_cast<host::TObject*>(GetOrdValue()));
  Trcolled::EditTreeCollection(tree, Designer());  // a nil tree opens no window
}

host::TPropertyAttributes TTreeCollectionPropEdit::GetAttributes() {
  return {host::TPropertyAttribute::paDialog};
}

std::string TTreeCollectionPropEdit::GetValue() {
  return GetOrdValue() == 0 ? "(None)" : "(TTreeCollection)";
}

}  // namespace Treecoll
