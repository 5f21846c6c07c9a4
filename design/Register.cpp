//===- design/Register.cpp - What the design environment calls when it loads the package -===//
#include "TreecollDesign.h"

namespace Treecoll {

void Register() {
  host::RegisterPropertyEditor(host::ClassInfo(TTreeCollection::StaticClass()), nullptr, "",
                               TTreeCollectionPropEdit::StaticClass());
  host::RegisterComponents("QUORVEL", {TRootCollection::StaticClass()});
}

}  // namespace Treecoll
