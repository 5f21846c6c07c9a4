//===- host/forms/ComCtrls.cpp - The tree view -===//
#include "host/forms/ComCtrls.h"

namespace host {

// Keeps a tree of nodes and mirrors it to the toolkit side of the view. TTreeNodes owns the nodes
// through one flat list, while the top-level and child lists hold plain pointers that give the
// order. An added node enters these lists first and is then announced to the toolkit; selection
// passes through SetSelected, which ends in OnChange.
TTreeNode::TTreeNode(TTreeView& View, TTreeNode* Parent, int32_t Index, std::string Text,
                     void* Data)
    : FView(View),
      FParent(Parent),
      FIndex(Index),
      FLevel(Parent == nullptr ? 0 : Parent->FLevel + 1),
      FText(std::move(Text)),
      FData(Data) {}

TTreeNode* TTreeNode::Item(int32_t Index) const noexcept {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FChildren[static_cast<size_t>(Index)];
}

TTreeNode* TTreeNode::GetNext() const noexcept {
  if (!FChildren.empty()) return FChildren.front();
  // Without children, climbs until a node has a later sibling. If A has the children B and C, and
  // D follows A, then C has none, so the climb reaches A and returns D.
  for (const TTreeNode* n = this; n != nullptr; n = n->FParent) {
    const auto& siblings = n->FParent != nullptr ? n->FParent->FChildren : FView.Items().FTopLevel;
    if (static_cast<size_t>(n->FIndex) + 1 < siblings.size()) {
      return siblings[static_cast<size_t>(n->FIndex) + 1];
    }
  }
  return nullptr;
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  return AddChildObject(Sibling != nullptr ? Sibling->FParent : nullptr, S, Ptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
  auto& siblings = Parent != nullptr ? Parent->FChildren : FTopLevel;
  // The sibling count before the append becomes the node's index, which therefore equals its slot
  // in `siblings`; GetNext relies on this.
  FAll.push_back(std::unique_ptr<TTreeNode>(
      new TTreeNode(FView, Parent, static_cast<int32_t>(siblings.size()), S, Ptr)));
  TTreeNode* node = FAll.back().get();
  siblings.push_back(node);
  FView.TreeHandle().AddNode(*node);
  return node;
}

void TTreeNodes::Clear() {
  // Order matters: the selection and the toolkit's nodes go while the nodes still exist. Freeing
  // FAll first would leave both with dangling pointers.
  if (FView.Selected() != nullptr) FView.SetSelected(nullptr);
  FView.TreeHandle().ClearNodes();
  FTopLevel.clear();
  FAll.clear();
}

TTreeNode* TTreeNodes::GetFirstNode() const noexcept {
  return TopLevelItem(0);
}

TTreeNode* TTreeNodes::TopLevelItem(int32_t Index) const noexcept {
  if (Index < 0 || Index >= TopLevelCount()) return nullptr;
  return FTopLevel[static_cast<size_t>(Index)];
}

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(WidgetSet().CreateTreeView(*this));
  TreeHandle().SetHideSelection(FHideSelection);
  TreeHandle().SetIndent(FIndent);
}

TTreeView::~TTreeView() = default;

void TTreeView::SetSelected(TTreeNode* Node) {
  // Selecting the current node again runs no event. The field is set before the toolkit call, so a
  // nested call for the same node stops here.
  if (Node == FSelected) return;
  FSelected = Node;
  TreeHandle().SetSelected(Node);
  if (Assigned(OnChange)) OnChange(this, Node);
}

void TTreeView::SetHideSelection(bool Value) {
  KeepAndForward(FHideSelection, Value, &TWSTreeView::SetHideSelection);
}

void TTreeView::SetIndent(int32_t Value) {
  KeepAndForward(FIndent, Value, &TWSTreeView::SetIndent);
}

void TTreeView::FullExpand() {
  TreeHandle().FullExpand();
}

}  // namespace host
