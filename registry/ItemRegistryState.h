//===- registry/ItemRegistryState.h - The item class registry's storage (internal) -*- C++ -*-===//
//
// Internal to the library: not installed, not part of the API. The unit's start-up and
// shut-down open and close the registry through it, and tests read the registry's content
// through it (the library has no operation that lists registered classes).
//
// The registry is a `TThreadList` that is never destroyed, so that no call, however late, can
// reach freed storage; "no registry" (before start-up, after shut-down) is a flag kept under the
// list's own lock. Closing drops the entries and releases the list's storage.
#pragma once

#include <optional>
#include <vector>

#include "host/System.h"

namespace Treecoll::detail {

/// Opens an empty registry.
void OpenItemRegistry();
/// Drops every entry, releases the storage and makes later calls find no registry.
void CloseItemRegistry();
/// The registered classes in registration order, or nothing when there is no registry.
std::optional<std::vector<host::TClass>> ItemRegistryContents();

}  // namespace Treecoll::detail
