//===- tree/PropName.cpp - The owner's property that holds a node ---------===//
#include "host/TypInfo.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

std::string TTreeCollection::GetPropName() {
  host::TPersistent* owner = GetOwner();
  if (FPropName == nullptr && owner != nullptr) {
    const host::PTypeInfo info = host::ClassInfo(owner->ClassType());
    if (host::GetTypeData(info)->PropCount <= 0) return {};
    // Every property is read, so when several hold this node the last one listed wins.
    for (host::PPropInfo prop : host::GetPropInfos(info)) {
      if (prop->PropType->Kind == host::tkClass && host::GetObjectProp(owner, prop) == this) {
        if (FPropName == nullptr) FPropName = std::make_unique<std::string>();
        *FPropName = prop->Name;
      }
    }
  }
  return FPropName != nullptr ? *FPropName : std::string();
}

}  // namespace Treecoll
