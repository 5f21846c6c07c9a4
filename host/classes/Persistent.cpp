//===- host/classes/Persistent.cpp - TPersistent ------------------------===//
#include "host/classes/Persistent.h"

#include "host/Consts.h"
#include "host/SysUtils.h"

namespace host {

// Assignment falls back from the destination's Assign to the source's AssignTo and then to
// AssignError, so a pair neither class handles raises EConvertError.
void TPersistent::AssignTo(TPersistent* Dest) {
  Dest->AssignError(this);
}

void TPersistent::DefineProperties(TFiler*) {}

void TPersistent::Assign(TPersistent* Source) {
  // AssignError never returns, so the dereference below cannot meet a null Source.
  if (Source == nullptr) AssignError(nullptr);
  Source->AssignTo(this);
}

TPersistent* TPersistent::GetOwner() {
  return nullptr;
}

std::string TPersistent::GetNamePath() {
  return ClassName();
}

void TPersistent::AssignError(TPersistent* Source) {
  const std::string source = Source != nullptr ? Source->ClassName() : std::string("nil");
  // This object is the destination, so its class name fills the second argument.
  throw EConvertError(Format(SAssignError, {source, ClassName()}));
}

}  // namespace host
