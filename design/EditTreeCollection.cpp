//===- design/EditTreeCollection.cpp - Opening the tree editor window -===//
#include <memory>

#include "OpenWindows.h"
#include "Trcolled.h"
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
  window->OfferClasses();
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

void NodeGoing(Treecoll::TTreeCollection* Node, bool ChildrenOnly) {
  if (Node == nullptr) return;
  // Below `Node` means: destroyed with it (ChildrenOnly: strictly below it).
  const auto goes = [&](const Treecoll::TTreeCollection* N) {
    return IsSelfOrBelow(N, Node) && !(ChildrenOnly && N == Node);
  };
  for (TTreeCollEdit* window : OpenWindows()) {
    // A detached node attached again under `Node` goes with it; the window no longer owns it.
    std::erase_if(window->FDetached, goes);
    Treecoll::TTreeCollection* edited = window->FEditedTree;
    if (edited == nullptr) continue;
    if (goes(edited)) {
      window->ForgetTree();
    } else if (IsSelfOrBelow(Node, edited) || window->FShown.contains(Node)) {
      // Every node still in the tree is alive now, so the view can be made again from it.
      window->Rebuild(Node, ChildrenOnly);
    }
  }
}

void TreeCollectionDestroying(Treecoll::TTreeCollection* Tree) {
  NodeGoing(Tree, false);
}

}  // namespace Trcolled
