//===- Trcolled.h - The tree editor window -*- C++ -*-===//
//
// Unit Trcolled: `EditTreeCollection` opens a `TTreeCollEdit` window on one tree. The window
// shows every node below the edited one by its class name, offers the class names of the
// edited tree's direct children, and has buttons that add a node of the chosen class beside
// ("Add") or below ("Add as Child") the selected node, detach the selected node ("Delete"), or
// close the window. A node of a class the program lacks (a `TGenericNode`, read from a stream
// without its class) goes by the class name of its stream; the list also offers each such name
// found anywhere in the tree, and adding one adds a generic node of that class with no
// records. With the design environment's form designer the window is not modal and
// tells the designer of every change; without one it is modal.
//
// The window changes the tree only through node operations, and rebuilds its view after each
// add and delete of its own; it does not follow changes made elsewhere. Code that destroys a
// tree, or a node of it, while a window may show it calls `TreeCollectionDestroying` first.
//
// Nodes that "Delete" detached belong to the window that detached them: it frees them when it
// is freed, except a node that the designer still has selected (or that holds a selected
// node), which it leaves alive, and a node that someone attached again meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Treecoll.h"
#include "host/DsgnIntf.h"
#include "host/forms/ComCtrls.h"
#include "host/forms/ExtCtrls.h"
#include "host/forms/Forms.h"
#include "host/forms/StdCtrls.h"

namespace Trcolled {

/// The tree editor window.
class TTreeCollEdit : public host::TForm {
  QUORVEL_CLASS(TTreeCollEdit, host::TForm)

 public:
  /// Makes the window and its controls from its layout (450 x 313 at 120 pixels per inch).
  /// Use `host::CreateForm` so that it is scaled and `FormCreate` runs.
  explicit TTreeCollEdit(host::TComponent* AOwner);
  /// Frees the nodes this window detached (see the file comment).
  ~TTreeCollEdit() override;

  // The controls, published and named as in the layout; the window owns them.
  host::TTreeView* DeptsTree;  ///< the nodes of the edited tree
  host::TListBox* DeptList;    ///< the class names offered for addition
  host::TPanel* Panel1;        ///< holds the four buttons
  host::TButton* Add;          ///< "Add"
  host::TButton* Button2;      ///< "Add as Child"
  host::TButton* Button1;      ///< "Delete"
  host::THeader* Header1;      ///< the two column titles
  host::TButton* Closebtn;     ///< "Close"

  // The event handlers: published methods, bound to the controls by name by the layout.

  /// "Add": appends a node of the selected class to the parent of the selected view node's
  /// node (the edited tree when none is selected), captioned with its class name (for a class
  /// offered from the tree's generic nodes: a generic node of it, without records), then
  /// rebuilds the view. Without a selected class nothing is added. Then, also when nothing was
  /// added, sends the designer's modification notice. An error of the tree's `Add` (a class
  /// the class registry does not know) leaves unchanged, after the target's batch closed,
  /// without a rebuild or a notice.
  void AddClick(host::TObject* Sender);
  /// "Add as Child": as "Add", with the selected view node's node itself as the target.
  void Button2Click(host::TObject* Sender);
  /// "Delete": detaches the selected view node's node, with its subtree, and rebuilds the
  /// view; then, also when nothing was selected, sends the modification notice.
  void Button1Click(host::TObject* Sender);
  /// A double click in the class list: "Add".
  void DeptListDblClick(host::TObject* Sender);
  /// Asks the designer to select the node of `Node` when `Node` is the view's selection.
  void DeptsTreeChange(host::TObject* Sender, host::TTreeNode* Node);
  /// "Close": the default close (a modal window ends its run, another is hidden).
  void ClosebtnClick(host::TObject* Sender);
  /// A header section was sized: the first one sets the tree view's width.
  void Header1Sized(host::TObject* Sender, int32_t ASection, int32_t AWidth);
  /// Makes the tree view as wide as the first header section.
  void FormCreate(host::TObject* Sender);

  /// Shows the edited tree afresh: one view node per node below the edited one, in child
  /// order and depth, its text the class name (a generic node's that of its stream) and its data
  /// the node. The selection is lost.
  void RefreshDeptsTree();

  /// The edited tree (not owned); nil once it was destroyed.
  Treecoll::TTreeCollection* EditedTree() const noexcept { return FEditedTree; }
  /// The designer given to `EditTreeCollection` (not owned), or nil.
  host::TFormDesigner* Designer() const noexcept { return FDesigner; }

  /// The eight controls, and the eight handlers as published methods.
  static void Published(host::TPublisher<TTreeCollEdit>& p);

 private:
  friend void EditTreeCollection(Treecoll::TTreeCollection*, host::TFormDesigner*);
  friend void TreeCollectionDestroying(Treecoll::TTreeCollection*);
  friend void NodeGoing(Treecoll::TTreeCollection*, bool);

  void CreateLayout();
  void AddSelectedClass(bool AsChild);
  // Fills the class list from the edited tree.
  void OfferClasses();
  // Shows the tree again without `Going` (with `ChildrenOnly`: without its children).
  void Rebuild(const Treecoll::TTreeCollection* Going, bool ChildrenOnly);
  void Modified();
  void ForgetTree();
  bool HeldByDesigner(const Treecoll::TTreeCollection* Detached);

  Treecoll::TTreeCollection* FEditedTree = nullptr;
  host::TFormDesigner* FDesigner = nullptr;
  std::vector<Treecoll::TTreeCollection*> FDetached;            // owned while detached
  std::unordered_set<const Treecoll::TTreeCollection*> FShown;  // the nodes the view holds
  std::unordered_set<std::string> FGenericClasses;  // offered names that add a generic node
};

/// Opens a new window on `Tree` with the caption "Editing TTreeCollection", owned by the
/// application object. With `Designer` the window is shown and the call returns at once; the
/// window lives on, hidden when closed, until the application object frees it. Without one it
/// is shown modally, and freed before the call returns, also when an error leaves the modal
/// run. A nil `Tree` opens no window.
void EditTreeCollection(Treecoll::TTreeCollection* Tree, host::TFormDesigner* Designer);

/// Tells the open windows that `Tree` is about to be destroyed. The first window installs this
/// as the tree unit's node-going hook, so destroying or clearing a tree tells the windows by
/// itself; calling it directly before a destruction does no harm. A window editing `Tree` or a
/// node below it forgets its tree: its view and class list are emptied, its buttons disabled,
/// and it is closed. A window editing a tree that holds `Tree` shows its tree again without
/// `Tree`. Other windows are not touched.
void TreeCollectionDestroying(Treecoll::TTreeCollection* Tree);

}  // namespace Trcolled
