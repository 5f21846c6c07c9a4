//===- stream/AssignProperties.cpp - Copying published properties between objects -===//
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "stream/ObjectIO.h"
#include "treecoll/Filer.h"

namespace Treecoll {

namespace {

// Copies one value through the accessor's getter and setter of one kind.
template <auto Get, auto Set>
void CopyThrough(const host::TPropAccessor& Access, host::TPersistent* Source,
                 host::TPersistent* Destination) {
  (Access.*Set)(Destination, (Access.*Get)(Source));
}

using TCopyStep = void (*)(const host::TPropAccessor& Access, host::TPersistent* Source,
                           host::TPersistent* Destination);

// How a value of `Kind` is copied; nil for the kinds that are not copied (events, wide
// characters, variants and the rest).
TCopyStep CopyStepOf(host::TTypeKind Kind) {
  using host::TPropAccessor;
  switch (Kind) {
    case host::tkInteger:
    case host::tkChar:
    case host::tkEnumeration:
    case host::tkSet:
      return &CopyThrough<&TPropAccessor::GetOrd, &TPropAccessor::SetOrd>;
    case host::tkFloat:
      return &CopyThrough<&TPropAccessor::GetFloat, &TPropAccessor::SetFloat>;
    case host::tkString:
    case host::tkLString:
      return &CopyThrough<&TPropAccessor::GetStr, &TPropAccessor::SetStr>;
    case host::tkWString:
      return &CopyThrough<&TPropAccessor::GetWideStr, &TPropAccessor::SetWideStr>;
    default:
      return nullptr;
  }
}

void CopyProperties(host::TPersistent* Source, host::TPersistent* Destination, bool Deep,
                    int& Nesting) {
  // The source's descriptors are applied to the destination, which must therefore be of the
  // source's class.
  if (!Destination->InheritsFrom(Source->ClassType())) {
    throw host::EConvertError(
        host::Format(host::SAssignError, {Source->ClassName(), Destination->ClassName()}));
  }
  for (host::PPropInfo prop : host::GetPropInfos(host::ClassInfo(Source->ClassType()))) {
    if (!host::IsStoredProp(Source, prop)) continue;
    const host::TPropAccessor& access = *prop->Access;
    const host::TTypeKind kind = prop->PropType->Kind;
    if (kind == host::tkClass) {
      if (!Deep) continue;
      auto* from = host::As<host::TPersistent>(access.GetObject(Source));
      auto* to = host::As<host::TPersistent>(access.GetObject(Destination));
      if (from == nullptr || to == nullptr) continue;
      detail::TNestingGuard nesting(Nesting);
      CopyProperties(from, to, Deep, Nesting);
      continue;
    }
    if (!prop->HasWriter()) continue;
    if (const TCopyStep copy = CopyStepOf(kind)) copy(access, Source, Destination);
  }
}

}  // namespace

void AssignProperties(host::TPersistent* Source, host::TPersistent* Destination, bool Deep) {
  int nesting = 0;
  CopyProperties(Source, Destination, Deep, nesting);
}

}  // namespace Treecoll
