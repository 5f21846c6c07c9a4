//===- host/classes/Component.cpp - TComponent --------------------------===//
#include "host/classes/Component.h"

#include <algorithm>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Errors.h"

namespace host {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FComponentState |= csDestroying;
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const noexcept {
  if (Index < 0 || Index >= ComponentCount()) return nullptr;
  return FComponents[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(std::string_view AName) const noexcept {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents) {
    if (c->FName == AName) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner == this) return;
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName) != nullptr) {
    throw EComponentError(Format(SDuplicateName, {AComponent->FName}));
  }
  FComponents.push_back(AComponent);
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it == FComponents.end()) return;
  Notification(AComponent, TOperation::opRemove);
  FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    RemoveComponent(last);
    delete last;
  }
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdent(NewName)) {
    throw EComponentError(Format(SInvalidName, {NewName}));
  }
  if (FOwner != nullptr && FOwner->FindComponent(NewName) != nullptr) {
    throw EComponentError(Format(SDuplicateName, {NewName}));
  }
  FName = NewName;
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
  return std::all_of(Ident.begin() + 1, Ident.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

}  // namespace host
