//===- host/classes/Component.cpp - TComponent --------------------------===//
#include "host/classes/Component.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Errors.h"

namespace host {

// Links components into an ownership tree and keeps names unique within one owner. An owner holds
// a list of its components and an index by name whose keys are views of the components' own FName
// strings, so a name may change only while its entry is out of the index. InsertComponent and
// RemoveComponent update list, index and FOwner together and tell the owner through Notification;
// destruction goes through the same removal.
TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FComponentState |= csDestroying;
  DestroyComponents();
  // The derived parts are gone by now, so the owner's Notification may use only the TComponent
  // part of this object.
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const noexcept {
  if (Index < 0 || Index >= ComponentCount()) return nullptr;
  return FComponents[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(std::string_view AName) const noexcept {
  if (AName.empty()) return nullptr;
  const auto it = FNameIndex.find(AName);
  return it == FNameIndex.end() ? nullptr : it->second;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner == this) return;
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName) != nullptr) {
    throw EComponentError(Format(SDuplicateName, {AComponent->FName}));
  }
  // The new owner lists the component before the old one lets go, so a failed allocation here
  // leaves the old ownership intact.
  FComponents.push_back(AComponent);
  if (!AComponent->FName.empty()) {
    try {
      FNameIndex.emplace(AComponent->FName, AComponent);
    } catch (...) {
      FComponents.pop_back();
      throw;
    }
  }
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // From the back: components are mostly removed last first (destruction) or soon after
  // they were added.
  const auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (it == FComponents.rend()) return;
  // Told first, while the component is still listed and owned; an override must leave FComponents
  // alone, because the iterator is used afterwards.
  Notification(AComponent, TOperation::opRemove);
  FComponents.erase(std::next(it).base());
  if (!AComponent->FName.empty()) FNameIndex.erase(AComponent->FName);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    // Clearing FOwner first keeps the destructor from removing the component a second time.
    RemoveComponent(last);
    delete last;
  }
}

void TComponent::SetName(const std::string& NewName) {
  // Without this return, the duplicate check below would find the component itself.
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdent(NewName)) {
    throw EComponentError(Format(SInvalidName, {NewName}));
  }
  if (FOwner != nullptr && FOwner->FindComponent(NewName) != nullptr) {
    throw EComponentError(Format(SDuplicateName, {NewName}));
  }
  if (FOwner == nullptr) {
    FName = NewName;
    return;
  }
  // The owner's index holds a view of the name: take the old entry out before the name changes.
  std::string name = NewName;
  // Growing the index before the old entry goes keeps a failed rehash from losing that entry.
  if (!name.empty()) FOwner->FNameIndex.reserve(FOwner->FNameIndex.size() + 1);
  if (!FName.empty()) FOwner->FNameIndex.erase(FName);
  FName = std::move(name);
  if (!FName.empty()) FOwner->FNameIndex.emplace(FName, this);
}

void TComponent::Loaded() {
  FComponentState &= ~csLoading;
}

void TComponent::Notification(TComponent*, TOperation) {}

TComponent* TComponent::GetParentComponent() {
  return nullptr;
}

bool TComponent::HasParent() {
  return false;
}

TPersistent* TComponent::GetOwner() {
  return FOwner;
}

std::string TComponent::GetNamePath() {
  return FName;
}

bool IsValidIdent(std::string_view Ident) noexcept {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (Ident.empty() || !alpha(Ident[0])) return false;
  // Button1 passes; 1Button has already failed on its first character, and Form2.Button1 fails
  // here on the dot.
  return std::all_of(Ident.begin() + 1, Ident.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

}  // namespace host
