//===- tree/PropName.cpp - The owner's property that holds a node ---------===//
#include "host/TypInfo.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

std::string TTreeCollection::GetPropName() {
  host::TPersistent* owner = GetOwner();
  if (!FPropName.empty() || owner == nullptr) return FPropName;
  const host::PTypeInfo info = host::ClassInfo(owner->ClassType());
  if (host::GetTypeData(info)->PropCount <= 0) return FPropName;
  // Every property is read, so when several hold this node the last one listed wins.
  for (host::PPropInfo prop : host::GetPropInfos(info)) {
    if (prop->PropType->Kind == host::tkClass && host::GetObjectProp(owner, prop) == this) {
      FPropName = prop->Name;
    }
  }
  return FPropName;
}

}  // namespace Treecoll
