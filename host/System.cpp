//===- host/System.cpp - Root object model of the host stand-in ---------===//
#include "host/System.h"

#include <cstring>

namespace host {

// Answers class membership by walking parent records, and runs the interface queries and reference
// count of counted objects, which start at zero.
bool TClassRecord::InheritsFrom(const TClassRecord* Other) const noexcept {
  if (Other == nullptr) return false;
  for (const TClassRecord* c = this; c != nullptr; c = c->Parent) {
    if (c == Other) return true;
  }
  return false;
}

TClass TObject::StaticClass() noexcept {
  // Built once, so its address identifies the class; InheritsFrom compares these addresses.
  static const TClassRecord record{"TObject", nullptr, detail::FactoryOf<TObject>(), nullptr, {}};
  return &record;
}

TClass TObject::ClassType() const noexcept {
  return StaticClass();
}

int32_t TInterfacedObject::QueryInterface(const TGUID& IID, void** Obj) {
  if (GetInterface(IID, Obj)) {
    _AddRef();
    return S_OK;
  }
  *Obj = nullptr;
  return E_NOINTERFACE;
}

// Adds no reference; QueryInterface does. The cast selects the IUnknown base, whose address
// differs from the object's start.
bool TInterfacedObject::GetInterface(const TGUID& IID, void** Obj) {
  if (IID == IUnknown::IID) {
    *Obj = static_cast<IUnknown*>(this);
    return true;
  }
  return false;
}

int32_t TInterfacedObject::_AddRef() {
  return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t TInterfacedObject::_Release() {
  // The new count is kept in a local because the members are gone after delete.
  const int32_t count = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) delete this;
  return count;
}

}  // namespace host
