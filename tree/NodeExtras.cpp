//===- tree/NodeExtras.cpp - The block of a node's rarely set fields -===//
//
// A node without parent whose owner is a node is listed in that node's block, at the place its
// own block remembers, so that either end of the link finds the other in O(1): the owner clears
// the field of every node that names it when it goes, and a node leaves the list when it gets a
// parent, another owner, or goes.
#include "tree/NodeInternals.h"
#include "treecoll/Handlers.h"

namespace Treecoll {

namespace detail {

TNodeExtrasHandle::~TNodeExtrasHandle() {
  if (FBlock == nullptr) return;
  TNodeInternals::Release(*FBlock);
  ReleaseHandler(FBlock->OnChange);
  delete FBlock;
}

TNodeExtras& TNodeExtrasHandle::Make() {
  if (FBlock == nullptr) FBlock = new TNodeExtras;
  return *FBlock;
}

void TNodeInternals::Unlist(TNodeExtras& Extras) noexcept {
  if (Extras.NamedAt < 0) return;
  // Only a node lists the nodes that name it, so the owner is a node with a block.
  std::vector<TTreeCollection*>& named =
      static_cast<TTreeCollection*>(Extras.Owner)->FExtras.Get()->Named;
  TTreeCollection* moved = named.back();
  named[static_cast<std::size_t>(Extras.NamedAt)] = moved;
  moved->FExtras.Get()->NamedAt = Extras.NamedAt;
  named.pop_back();
  Extras.NamedAt = -1;
}

void TNodeInternals::Release(TNodeExtras& Extras) noexcept {
  Unlist(Extras);
  for (TTreeCollection* node : Extras.Named) {
    TNodeExtras& theirs = *node->FExtras.Get();
    theirs.Owner = nullptr;
    theirs.NamedAt = -1;
  }
  Extras.Named.clear();
}

void TNodeInternals::ForgetOwner(TTreeCollection& Node) noexcept {
  if (TNodeExtras* mine = Node.FExtras.Get()) {
    Unlist(*mine);
    mine->Owner = nullptr;
  }
}

void TNodeInternals::NameOwner(TTreeCollection& Node, host::TPersistent* Owner) noexcept {
  ForgetOwner(Node);
  if (Owner == nullptr) return;
  try {
    TNodeExtras& mine = Node.FExtras.Make();
    if (auto* node = host::As<TTreeCollection>(Owner)) {
      std::vector<TTreeCollection*>& named = node->FExtras.Make().Named;
      named.push_back(&Node);
      mine.NamedAt = static_cast<int32_t>(named.size() - 1);
    }
    mine.Owner = Owner;
  } catch (...) {
    // Without memory for the link the owner could outlive its name: the node names none.
  }
}

}  // namespace detail

host::TPersistent* TTreeCollection::GetOwner() {
  if (FTreeCollection != nullptr) return FTreeCollection;
  const detail::TNodeExtras* extras = FExtras.Get();
  return extras != nullptr ? extras->Owner : nullptr;
}

void TTreeCollection::SetOwner(host::TPersistent* AOwner) noexcept {
  // A node with parent has the parent as owner; its field is empty until it is detached.
  if (FTreeCollection == nullptr) detail::TNodeInternals::NameOwner(*this, AOwner);
}

host::TObject* TTreeCollection::GetData() const noexcept {
  const detail::TNodeExtras* extras = FExtras.Get();
  return extras != nullptr ? extras->Data : nullptr;
}

void TTreeCollection::SetData(host::TObject* Value) noexcept {
  if (Value != nullptr || FExtras.Get() != nullptr) FExtras.Make().Data = Value;
}

TTreeCollectionOnChange TTreeCollection::GetOnChange() const noexcept {
  const detail::TNodeExtras* extras = FExtras.Get();
  return extras != nullptr ? extras->OnChange : TTreeCollectionOnChange();
}

}  // namespace Treecoll
