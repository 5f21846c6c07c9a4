//===- host/classes/Component.h - TComponent, owned and named objects -*- C++ -*-===//
//
// A component has an owner that destroys it, a list of the components it owns, a name that is
// unique among its owner's components, and a tag. Its family constructor takes the owner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/TypInfo.h"
#include "host/classes/Persistent.h"

namespace host {

class TComponent;
class TReader;
class TWriter;
using TComponentClass = TClassOf<TComponent>;
/// Receives each child component that `GetChildren` reports.
using TGetChildProc = TMethod<void(TComponent*)>;

enum class TOperation : uint8_t { opInsert, opRemove };

/// The states of a component, as bits of `ComponentState()`.
enum TComponentStateBit : uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
  csAncestor = 1u << 5,
  csUpdating = 1u << 6,
  csFixups = 1u << 7,
  csFreeNotification = 1u << 8,
  csInline = 1u << 9,
  csDesignInstance = 1u << 10,
};

class TComponent : public TPersistent {
  QUORVEL_CLASS(TComponent, TPersistent)

 public:
  using TFamilyArg = TComponent;

  /// Creates the component and, when `AOwner` is given, makes `AOwner` own it.
  explicit TComponent(TComponent* AOwner);
  /// Destroys the owned components (last first), then leaves the owner.
  ~TComponent() override;

  TComponent* Owner() const noexcept { return FOwner; }
  int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
  /// The owned component at `Index`, or nil outside 0 to count minus 1.
  TComponent* Components(int Index) const noexcept;
  /// The owned component named `AName` (byte-wise, case-sensitive), or nil.
  TComponent* FindComponent(std::string_view AName) const noexcept;
  /// Makes this component own `AComponent`, taking it from its previous owner.
  void InsertComponent(TComponent* AComponent);
  /// Gives up ownership of `AComponent` without destroying it.
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  const std::string& Name() const noexcept { return FName; }
  /// Renames the component. Raises `EComponentError` for a name that is not an identifier
  /// (SInvalidName) or that another component of the same owner has (SDuplicateName).
  virtual void SetName(const std::string& NewName);
  int32_t Tag() const noexcept { return FTag; }
  void SetTag(int32_t Value) noexcept { FTag = Value; }

  uint32_t ComponentState() const noexcept { return FComponentState; }
  void SetComponentState(uint32_t Bits) noexcept { FComponentState |= Bits; }
  void ClearComponentState(uint32_t Bits) noexcept { FComponentState &= ~Bits; }

  /// Called once after the component was read from a stream; clears csLoading.
  virtual void Loaded();
  /// Told when a component owned by this one is inserted or removed.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  /// The component that contains this one visually (a control's parent), or nil.
  virtual TComponent* GetParentComponent();
  /// True when the component has a parent component.
  virtual bool HasParent();
  /// The owner.
  TPersistent* GetOwner() override;
  std::string GetNamePath() override;

  // Component streaming (host/classes/Filer.h).

  /// Reads the component's properties and children (`Reader->ReadData(this)`). A component
  /// that lives in a parent takes it from `Reader->Parent()` first. Read as a child of another
  /// component, its own children follow after `ReadState` returns: the reader reads every
  /// level in one loop, without recursion.
  virtual void ReadState(TReader* Reader);
  /// Writes the component (`Writer->WriteData(this)`); as a child, its children follow after
  /// `WriteState` returns.
  virtual void WriteState(TWriter* Writer);
  /// Reports to `Proc` each child component written with this one; `Root` is the component
  /// being written as a whole. The base has none: a form or data module reports the components
  /// it owns.
  virtual void GetChildren(TGetChildProc Proc, TComponent* Root);
  /// The parent given to the children read; the component itself in the base.
  virtual TComponent* GetChildParent();
  /// The owner of the children read, or nil for the reader's root.
  virtual TComponent* GetChildOwner();

  /// Name (written in the component's header, not as a property) and Tag (stored when not 0).
  static void Published(TPublisher<TComponent>& p) {
    p.Property("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
    p.Property("Tag", &TComponent::Tag, &TComponent::SetTag).Stored(&TComponent::IsTagStored);
  }

 private:
  bool IsTagStored() const noexcept { return FTag != 0; }

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  // The owned components by name (those with one), for lookups in constant time.
  std::unordered_map<std::string_view, TComponent*> FNameIndex;
  std::string FName;
  int32_t FTag = 0;
  uint32_t FComponentState = 0;
};

/// True for a valid identifier: a letter or underscore, then letters, digits or underscores.
bool IsValidIdent(std::string_view Ident) noexcept;

}  // namespace host
