//===- design/TreeCollEdit.cpp - The tree editor window's handlers and lifecycle -===//
#include <algorithm>
#include <cassert>
#include <utility>

#include "GenericClasses.h"
#include "OpenWindows.h"
#include "Trcolled.h"
#include "host/classes/Batch.h"

namespace Trcolled {
namespace {

using Treecoll::TTreeCollection;

TTreeCollection* NodeOf(const host::TTreeNode* ViewNode) {
  assert(ViewNode->Data() != nullptr && "every view node stands for a node of the edited tree");
  return static_cast<TTreeCollection*>(ViewNode->Data());
}

}  // namespace

TTreeCollEdit::TTreeCollEdit(host::TComponent* AOwner) : TForm(AOwner) {
  CreateLayout();
  OpenWindows().push_back(this);
  Treecoll::SetNodeGoingHook(&NodeGoing);  // from now on the tree unit tells the windows
}

TTreeCollEdit::~TTreeCollEdit() {
  assert(std::count(OpenWindows().begin(), OpenWindows().end(), this) == 1 &&
         "a window is listed as open once, from its construction on");
  std::erase(OpenWindows(), this);
  for (TTreeCollection* node : FDetached) {
    if (node->GetCollection() == nullptr && !HeldByDesigner(node)) delete node;
  }
}

bool TTreeCollEdit::HeldByDesigner(const TTreeCollection* Detached) {
  if (FDesigner == nullptr) return false;
  for (host::TPersistent* selected : FDesigner->GetSelections()) {
    for (auto* n = host::As<TTreeCollection>(selected); n != nullptr; n = n->GetCollection()) {
      if (n == Detached) return true;
    }
  }
  return false;
}

void TTreeCollEdit::Modified() {
  if (FDesigner != nullptr) FDesigner->Modified();
}

void TTreeCollEdit::AddSelectedClass(bool AsChild) {
  if (DeptList->ItemIndex() >= 0 && FEditedTree != nullptr) {
    TTreeCollection* target = FEditedTree;
    if (const host::TTreeNode* selected = DeptsTree->Selected()) {
      target = AsChild ? NodeOf(selected) : NodeOf(selected)->GetCollection();
    }
    // A node detached elsewhere since the view was built has no parent to add to.
    if (target != nullptr) {
      const std::string className = DeptList->Items().Get(DeptList->ItemIndex());
      host::InBatch(*target, [&] {
        if (FGenericClasses.contains(className)) {
          AddGenericNode(*target, className);
        } else {
          target->Add(className, className);
        }
      });
      RefreshDeptsTree();
    }
  }
  Modified();
}

// The direct children's classes, one entry each, then the class of every generic node below
// them that is not offered yet: a tree read without its classes can grow nodes of those too.
void TTreeCollEdit::OfferClasses() {
  host::TStrings& list = DeptList->Items();
  std::vector<const TTreeCollection*> pending;  // no recursion: trees may be deep
  for (int32_t i = 0; i < FEditedTree->GetCount(); ++i) {
    const TTreeCollection* child = FEditedTree->GetItem(i);
    list.Add(DisplayClassName(*child));
    if (IsGeneric(*child)) FGenericClasses.insert(DisplayClassName(*child));
    pending.push_back(child);
  }
  while (!pending.empty()) {
    const TTreeCollection* node = pending.back();
    pending.pop_back();
    for (int32_t i = 0; i < node->GetCount(); ++i) {
      const TTreeCollection* child = node->GetItem(i);
      if (IsGeneric(*child) && FGenericClasses.insert(DisplayClassName(*child)).second) {
        list.Add(DisplayClassName(*child));
      }
      pending.push_back(child);
    }
  }
}

void TTreeCollEdit::AddClick(host::TObject*) {
  AddSelectedClass(false);
}

void TTreeCollEdit::Button2Click(host::TObject*) {
  AddSelectedClass(true);
}

void TTreeCollEdit::Button1Click(host::TObject*) {
  if (const host::TTreeNode* selected = DeptsTree->Selected()) {
    TTreeCollection* node = NodeOf(selected);
    node->SetTreeCollection(nullptr);
    assert(node->GetCollection() == nullptr && "a detached node has no parent");
    FDetached.push_back(node);
    RefreshDeptsTree();
  }
  Modified();
}

void TTreeCollEdit::DeptListDblClick(host::TObject* Sender) {
  AddClick(Sender);
}

void TTreeCollEdit::DeptsTreeChange(host::TObject*, host::TTreeNode* Node) {
  if (Node != nullptr && Node == DeptsTree->Selected() && FDesigner != nullptr) {
    FDesigner->SelectComponent(NodeOf(Node));
  }
}

void TTreeCollEdit::ClosebtnClick(host::TObject*) {
  Close();
}

void TTreeCollEdit::Header1Sized(host::TObject*, int32_t ASection, int32_t AWidth) {
  if (ASection == 0) DeptsTree->SetWidth(AWidth);
}

void TTreeCollEdit::FormCreate(host::TObject*) {
  Header1Sized(Header1, 0, Header1->SectionWidth(0));
}

void TTreeCollEdit::RefreshDeptsTree() {
  Rebuild(nullptr, false);
}

void TTreeCollEdit::Rebuild(const TTreeCollection* Going, bool ChildrenOnly) {
  host::TTreeNodes& items = DeptsTree->Items();
  items.Clear();
  FShown.clear();
  if (FEditedTree == nullptr) return;
  // Depth first with an explicit stack: each entry is a node and the view node to add it
  // under (nil: the top level). Children are pushed last first, so they come out in order.
  std::vector<std::pair<TTreeCollection*, host::TTreeNode*>> pending;
  auto pushChildren = [&](TTreeCollection* Parent, host::TTreeNode* ParentView) {
    if (ChildrenOnly && Parent == Going) return;
    for (int32_t i = Parent->GetCount() - 1; i >= 0; --i) {
      TTreeCollection* child = Parent->GetItem(i);
      if (ChildrenOnly || child != Going) pending.emplace_back(child, ParentView);
    }
  };
  pushChildren(FEditedTree, nullptr);
  while (!pending.empty()) {
    auto [node, parentView] = pending.back();
    pending.pop_back();
    host::TTreeNode* view = items.AddChildObject(parentView, DisplayClassName(*node), node);
    FShown.insert(node);
    pushChildren(node, view);
  }
}

void TTreeCollEdit::ForgetTree() {
  FEditedTree = nullptr;
  DeptsTree->Items().Clear();
  FShown.clear();
  DeptList->Items().Clear();
  FGenericClasses.clear();
  for (host::TButton* button : {Add, Button2, Button1}) button->SetEnabled(false);
  Close();
}

}  // namespace Trcolled
