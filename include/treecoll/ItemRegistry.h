//===- treecoll/ItemRegistry.h - part of unit Treecoll (include Treecoll.h) -*- C++ -*-===//
//
// The item class registry: a process-wide set of node classes that applications and other
// libraries enter the `TTreeCollection` descendants they provide into, in the order of their
// first registration. The library itself never reads it: the tree reader finds classes by name
// through the host's class registry.
//
// The unit's start-up and shut-down: start-up makes `TTreeCollection` known to the host's class
// registry by name (on which `Add` and the tree reader rely) and opens the item class registry;
// shut-down closes it and shows a notice. A static object of the library calls them when the
// library is loaded and unloaded; a counter makes nested start-ups do their work only once, at
// the first, and shut-downs only at the last.
#pragma once

#include <initializer_list>
#include <span>

#include "treecoll/TreeNode.h"

namespace Treecoll {

/// Enters `AClass` at the end of the registry unless it is there already. Nil, and any call
/// before start-up or after shut-down (when there is no registry), does nothing. Safe from
/// several threads: two threads entering one class at once leave one entry.
void RegisterTreeCollectionClass(TTreeCollectionClass AClass);
/// `RegisterTreeCollectionClass` for each element from the first to the last; other threads'
/// registrations may fall between the elements.
void RegisterTreeCollectionClasses(std::span<const TTreeCollectionClass> AClasses);
void RegisterTreeCollectionClasses(std::initializer_list<TTreeCollectionClass> AClasses);
/// Removes `AClass` from the registry; an absent class, nil, and any call while there is no
/// registry do nothing.
void UnRegisterTreeCollectionClass(TTreeCollectionClass AClass);
/// `UnRegisterTreeCollectionClass` for each element from the first to the last.
void UnRegisterTreeCollectionClasses(std::span<const TTreeCollectionClass> AClasses);
void UnRegisterTreeCollectionClasses(std::initializer_list<TTreeCollectionClass> AClasses);

/// The unit's start-up. Lowers the start-up counter; only when it was 0 does the work: registers
/// `TTreeCollection` with the host's class registry when no class holds that name yet, and opens
/// an empty item class registry. Run by the library at load; call it only from one thread at a
/// time, paired with `UnitShutdown`.
void UnitStartup();
/// The unit's shut-down. Raises the start-up counter; only when it has become 0 does the work:
/// closes the item class registry (its entries are dropped), then shows the unit's notice with
/// `host::Application()->MessageBox` (information icon, OK button) and returns when the user
/// closed it. An exception from the message box passes through, the registry already closed.
/// `TTreeCollection` stays registered with the host. Run by the library at unload.
void UnitShutdown();

}  // namespace Treecoll
