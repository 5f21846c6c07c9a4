//===- host/classes/ClassRegistry.cpp - The host's registry of classes by name -===//
#include "host/classes/ClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Errors.h"

namespace host {

namespace {

// Keeps one process-wide map from class name to class reference behind a single mutex.
// Registration, removal and lookup hold the lock for their whole check and change, so a name is
// tested and entered in one step. FindClass builds on GetClass and turns a nil result into an
// exception after the lock is released.
struct TRegistry {
  std::mutex Lock;
  std::map<std::string, TClass, std::less<>> Classes;
};

// Never destroyed: classes register from static initialisers and may be looked up from static
// destructors of other units.
TRegistry& Registry() {
  static TRegistry* instance = new TRegistry;
  return *instance;
}

}  // namespace

void RegisterClass(TClass AClass) {
  if (AClass == nullptr) return;
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  // An existing entry is left alone, so the first class registered under a name stays when a
  // second one raises.
  auto [it, inserted] = r.Classes.try_emplace(AClass->Name, AClass);
  if (!inserted && it->second != AClass) {
    throw EFilerError(Format(SDuplicateClass, {AClass->Name}));
  }
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
  // A duplicate ends the loop by its exception; the classes before it stay registered.
  for (TClass c : Classes) RegisterClass(c);
}

void UnRegisterClass(TClass AClass) {
  if (AClass == nullptr) return;
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  auto it = r.Classes.find(std::string_view(AClass->Name));
  if (it != r.Classes.end() && it->second == AClass) r.Classes.erase(it);
}

TClass GetClass(std::string_view Name) {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  auto it = r.Classes.find(Name);
  return it == r.Classes.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view Name) {
  if (TClass c = GetClass(Name)) return c;
  throw EClassNotFound(Format(SClassNotFound, {Name}));
}

}  // namespace host
