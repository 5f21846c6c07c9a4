//===- registry/ItemRegistry.cpp - The item class registry -------------===//
#include "treecoll/ItemRegistry.h"

#include <cassert>

#include "Quorvellists.h"
#include "registry/ItemRegistryState.h"

namespace Treecoll {
namespace {

// The list object exists for as long as the registry object does; `Open` alone decides whether
// calls find a registry. While it is false the list stays empty, because registration needs an
// open registry and closing clears the entries.
struct TItemRegistry {
  Quorvellists::TThreadList List;
  bool Open = false;  // guarded by the list's lock
};

TItemRegistry& ItemRegistry() {
  // Never destroyed: registry calls from static destructors, and the unit's shut-down, may run
  // after every other static object is gone.
  static TItemRegistry* instance = new TItemRegistry;
  return *instance;
}

// Holds the registry's lock for one step; `list()` is nil while there is no registry.
class TRegistryLock {
 public:
  // `FRegistry` must stay declared before `FList`: members are initialised in declaration order,
  // and `FList` is obtained through `FRegistry`.
  TRegistryLock() : FRegistry(ItemRegistry()), FList(FRegistry.List.LockList()) {}
  TRegistryLock(const TRegistryLock&) = delete;
  TRegistryLock& operator=(const TRegistryLock&) = delete;
  ~TRegistryLock() { FRegistry.List.UnlockList(); }

  Quorvellists::TQuorvelList* List() const noexcept { return FRegistry.Open ? FList : nullptr; }
  TItemRegistry& Registry() const noexcept { return FRegistry; }

 private:
  TItemRegistry& FRegistry;
  Quorvellists::TQuorvelList* FList;
};

// The list stores plain `void*`, so constness is dropped here; `ItemRegistryContents` casts the
// entries back to `host::TClass`.
void* Entry(TTreeCollectionClass AClass) {
  return const_cast<host::TClassRecord*>(AClass.Class());
}

}  // namespace

// The search and the insertion share one lock, so two threads registering the same class cannot
// both add it. With no open registry the call does nothing.
void RegisterTreeCollectionClass(TTreeCollectionClass AClass) {
  if (!AClass) return;
  TRegistryLock lock;
  if (auto* list = lock.List(); list != nullptr && list->IndexOf(Entry(AClass)) < 0) {
    list->Add(Entry(AClass));
  }
}

// The lock is taken anew for each class, so another thread can see a batch half registered, and
// classes reached after a close are ignored.
void RegisterTreeCollectionClasses(std::span<const TTreeCollectionClass> AClasses) {
  for (TTreeCollectionClass c : AClasses) RegisterTreeCollectionClass(c);
}

void RegisterTreeCollectionClasses(std::initializer_list<TTreeCollectionClass> AClasses) {
  RegisterTreeCollectionClasses(std::span(AClasses.begin(), AClasses.size()));
}

// `Remove` takes out the first match only, which is enough because registration keeps entries
// unique. An unregistered class changes nothing.
void UnRegisterTreeCollectionClass(TTreeCollectionClass AClass) {
  TRegistryLock lock;
  if (auto* list = lock.List(); list != nullptr) {
    list->Remove(Entry(AClass));
    assert(list->IndexOf(Entry(AClass)) < 0 && "a class is registered at most once");
  }
}

void UnRegisterTreeCollectionClasses(std::span<const TTreeCollectionClass> AClasses) {
  for (TTreeCollectionClass c : AClasses) UnRegisterTreeCollectionClass(c);
}

void UnRegisterTreeCollectionClasses(std::initializer_list<TTreeCollectionClass> AClasses) {
  UnRegisterTreeCollectionClasses(std::span(AClasses.begin(), AClasses.size()));
}

namespace detail {

void OpenItemRegistry() {
  TRegistryLock lock;
  lock.Registry().Open = true;
}

void CloseItemRegistry() {
  TRegistryLock lock;
  // `Clear` locks the list a second time on this thread, which works only because the list's mutex
  // is recursive.
  lock.Registry().List.Clear();
  lock.Registry().Open = false;
}

// The result is a copy made under the lock, so it stays usable after the lock is released. An open
// registry without classes gives an empty vector, not `nullopt`.
std::optional<std::vector<host::TClass>> ItemRegistryContents() {
  TRegistryLock lock;
  const auto* list = lock.List();
  if (list == nullptr) return std::nullopt;
  std::vector<host::TClass> classes;
  for (int32_t i = 0; i < list->Count(); ++i) {
    assert(list->Get(i) != nullptr && "only classes are registered, never nil");
    classes.push_back(static_cast<host::TClass>(list->Get(i)));
  }
  return classes;
}

}  // namespace detail
}  // namespace Treecoll
