//===- stream/AssignProperties.cpp - Copying published properties between objects -===//
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "stream/ObjectIO.h"
#include "treecoll/Filer.h"

namespace Treecoll {

namespace {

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
    switch (kind) {
      case host::tkInteger:
      case host::tkChar:
      case host::tkEnumeration:
      case host::tkSet:
        access.SetOrd(Destination, access.GetOrd(Source));
        break;
      case host::tkFloat:
        access.SetFloat(Destination, access.GetFloat(Source));
        break;
      case host::tkString:
      case host::tkLString:
        access.SetStr(Destination, access.GetStr(Source));
        break;
      case host::tkWString:
        access.SetWideStr(Destination, access.GetWideStr(Source));
        break;
      default:  // events, wide characters, variants and the rest are not copied
        break;
    }
  }
}

}  // namespace

void AssignProperties(host::TPersistent* Source, host::TPersistent* Destination, bool Deep) {
  int nesting = 0;
  CopyProperties(Source, Destination, Deep, nesting);
}

}  // namespace Treecoll
