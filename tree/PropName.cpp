//===- tree/PropName.cpp - The owner's property that holds a node ---------===//
#include "host/TypInfo.h"
#include "tree/NodeInternals.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

std::string TTreeCollection::GetPropName() {
  if (const detail::TNodeExtras* extras = FExtras.Get(); extras != nullptr && extras->PropName) {
    return *extras->PropName;
  }
  host::TPersistent* owner = GetOwner();
  if (owner == nullptr) return {};
  const host::PTypeInfo info = host::ClassInfo(owner->ClassType());
  if (host::GetTypeData(info)->PropCount <= 0) return {};
  // Every property is read, so when several hold this node the last one listed wins.
  const std::string* found = nullptr;
  for (host::PPropInfo prop : host::GetPropInfos(info)) {
    if (prop->PropType->Kind == host::tkClass && host::GetObjectProp(owner, prop) == this) {
      found = &prop->Name;
    }
  }
  if (found == nullptr) return {};
  FExtras.Make().PropName = *found;
  return *found;
}

}  // namespace Treecoll
