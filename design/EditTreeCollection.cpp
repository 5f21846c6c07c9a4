//===- design/EditTreeCollection.cpp - Opening the tree editor window -===//
#include <memory>

#include "Trcolled.h"
#include "design/OpenWindows.h"
#include "host/Application.h"

namespace Trcolled {

std::vector<TTreeCollEdit*>& OpenWindows() {
  static auto* windows = new std::vector<TTreeCollEdit*>;  // windows may outlive statics
  return *windows;
}

void EditTreeCollection(Treecoll::TTreeCollection* Tree, host::TFormDesigner* Designer) {
  if (Tree == nullptr) return;
  std::unique_ptr<TTreeCollEdit> window(host::CreateForm<TTreeCollEdit>(host::Application()));
  window->SetCaption("Editing TTreeCollection");
  window->FEditedTree = Tree;
  if (Tree->IsList()) window->Button2->SetEnabled(false);
  window->FDesigner = Designer;
  for (int32_t i = 0; i < Tree->GetCount(); ++i) {
    window->DeptList->Items().Add(Tree->GetItem(i)->ClassName());
  }
  window->RefreshDeptsTree();
  if (Designer != nullptr) {
    window->Show();
    window.release();  // the application object owns it from here on
    return;
  }
  window->ShowModal();
}

namespace {

// True when `Node` is `Ancestor` or lies below it.
bool IsSelfOrBelow(const Treecoll::TTreeCollection* Node,
                   const Treecoll::TTreeCollection* Ancestor) noexcept {
  for (auto* n = Node; n != nullptr; n = n->GetCollection()) {
    if (n == Ancestor) return true;
  }
  return false;
}

}  // namespace

void TreeCollectionDestroying(Treecoll::TTreeCollection* Tree) {
  if (Tree == nullptr) return;
  for (TTreeCollEdit* window : OpenWindows()) {
    // A detached node attached again under `Tree` goes with it; the window no longer owns it.
    std::erase_if(window->FDetached, [&](auto* node) { return IsSelfOrBelow(node, Tree); });
    Treecoll::TTreeCollection* edited = window->FEditedTree;
    if (edited == nullptr) continue;
    if (IsSelfOrBelow(edited, Tree)) {
      window->ForgetTree();
    } else if (IsSelfOrBelow(Tree, edited)) {
      window->Rebuild(Tree);
    }
  }
}

}  // namespace Trcolled
