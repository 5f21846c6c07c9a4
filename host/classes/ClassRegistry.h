//===- host/classes/ClassRegistry.h - The host's registry of classes by name -*- C++ -*-===//
//
// A process-wide map from class name to class reference, filled by `RegisterClass`. Names are
// compared byte for byte. The registry is safe to use from several threads and outlives every
// static object (it is never destroyed).
#pragma once

#include <initializer_list>
#include <string_view>

#include "host/System.h"

namespace host {

/// Registers `AClass` under its class name. Registering the same class again does nothing;
/// another class under a registered name raises `EFilerError` (SDuplicateClass). Nil is ignored.
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> Classes);
/// Removes `AClass` when it is the class registered under its name.
void UnRegisterClass(TClass AClass);
/// The class registered under `Name`, or nil.
TClass GetClass(std::string_view Name);
/// The class registered under `Name`; raises `EClassNotFound` (SClassNotFound with the name).
TClass FindClass(std::string_view Name);

}  // namespace host
