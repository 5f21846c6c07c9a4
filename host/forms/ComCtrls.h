//===- host/forms/ComCtrls.h - The tree view -*- C++ -*-===//
//
// The host's ComCtrls unit, as far as the tree view: `TTreeView` shows `TTreeNode`s, each
// with a text and a free data reference, held by the view's `TTreeNodes`. Nodes are only ever
// appended (at the top level or as the last child of a node) and removed all at once by
// `Clear`, so every node keeps its index and level for its whole life. The nodes live in one
// flat list: clearing a view of any depth needs no recursion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/forms/Controls.h"

namespace host {

class TTreeView;

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const std::string& Text() const noexcept { return FText; }
  /// The data reference given when the node was added; the view never reads it.
  void* Data() const noexcept { return FData; }
  /// The parent node; nil at the top level.
  TTreeNode* Parent() const noexcept { return FParent; }
  int32_t Count() const noexcept { return static_cast<int32_t>(FChildren.size()); }
  /// The child at `Index`, or nil outside 0 to count minus 1.
  TTreeNode* Item(int32_t Index) const noexcept;
  /// The position among the parent's children (or among the top-level nodes).
  int32_t Index() const noexcept { return FIndex; }
  /// 0 at the top level.
  int32_t Level() const noexcept { return FLevel; }
  TTreeView& TreeView() const noexcept { return FView; }
  /// The next node in depth-first order (children before the next sibling), or nil.
  TTreeNode* GetNext() const noexcept;

 private:
  friend class TTreeNodes;
  TTreeNode(TTreeView& View, TTreeNode* Parent, int32_t Index, std::string Text, void* Data);

  TTreeView& FView;
  TTreeNode* FParent;
  int32_t FIndex;
  int32_t FLevel;
  std::string FText;
  void* FData;
  std::vector<TTreeNode*> FChildren;
};

/// The nodes of one tree view.
class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView& View) : FView(View) {}
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  /// Appends a node after the last sibling of `Sibling` (nil: at the top level).
  TTreeNode* AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr);
  TTreeNode* Add(TTreeNode* Sibling, const std::string& S) {
    return AddObject(Sibling, S, nullptr);
  }
  /// Appends a node as the last child of `Parent` (nil: at the top level).
  TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr);
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& S) {
    return AddChildObject(Parent, S, nullptr);
  }
  /// Removes and frees every node; a selected node is deselected first (`OnChange` with nil).
  void Clear();

  /// The number of nodes at every level.
  int32_t Count() const noexcept { return static_cast<int32_t>(FAll.size()); }
  /// The first top-level node, or nil.
  TTreeNode* GetFirstNode() const noexcept;
  int32_t TopLevelCount() const noexcept { return static_cast<int32_t>(FTopLevel.size()); }
  /// The top-level node at `Index`, or nil.
  TTreeNode* TopLevelItem(int32_t Index) const noexcept;

 private:
  friend class TTreeNode;
  TTreeView& FView;
  std::vector<std::unique_ptr<TTreeNode>> FAll;
  std::vector<TTreeNode*> FTopLevel;
};

/// The selection changed; `Node` is the new selection (nil: none).
using TTVChangedEvent = TMethod<void(TObject* Sender, TTreeNode* Node)>;

class TTreeView : public TWinControl {
  QUORVEL_CLASS(TTreeView, TWinControl)

 public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;

  TTreeNodes& Items() noexcept { return FItems; }

  TTreeNode* Selected() const noexcept { return FSelected; }
  /// Selects `Node` (nil: nothing) and runs `OnChange` when the selection changed. Also what
  /// a click on a node does.
  void SetSelected(TTreeNode* Node);
  /// Whether the selection is hidden while the view has no focus (the host's default: true).
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool Value);
  /// The indent of each level, in pixels.
  int32_t Indent() const noexcept { return FIndent; }
  void SetIndent(int32_t Value);
  /// Expands every node.
  void FullExpand();

  TTVChangedEvent OnChange;
  /// The event is published, so that a form binds it by the name of its handler.
  static void Published(TPublisher<TTreeView>& p) { p.Property("OnChange", &TTreeView::OnChange); }

 private:
  friend class TTreeNodes;
  TWSTreeView& TreeHandle() const noexcept { return HandleAs<TWSTreeView>(); }

  TTreeNodes FItems{*this};
  TTreeNode* FSelected = nullptr;
  bool FHideSelection = true;
  int32_t FIndent = 19;
};

}  // namespace host
