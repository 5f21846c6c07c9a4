//===- tree/Navigation.cpp - Depth, siblings, tree order, paths and path lookups -===//
//
// Paths are built top down from the collected ancestors, so a path costs its length, not its
// length times its depth. Lookups compare a path piece by piece from its end against a
// node's ancestors instead of building each visited node's path; the result is the same as
// comparing whole strings, and a mismatch usually shows at the first piece.
#include "treecoll/TreeNode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/SysUtils.h"
#include "tree/SubtreeWalk.h"

namespace Treecoll {

namespace {

// The node and its ancestors, the root first.
std::vector<const TTreeCollection*> LineageTopDown(const TTreeCollection* Node) {
  std::vector<const TTreeCollection*> lineage;
  for (; Node != nullptr; Node = Node->GetCollection()) lineage.push_back(Node);
  return {lineage.rbegin(), lineage.rend()};
}

std::string IdentityValue(const TTreeCollection* Node) {
  return std::to_string(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Node)));
}

// Strips `Tail` from the end of `Path`; false when `Path` does not end with it.
bool StripTail(std::string_view& Path, std::string_view Tail) noexcept {
  if (Path.size() < Tail.size() || Path.substr(Path.size() - Tail.size()) != Tail) return false;
  Path.remove_suffix(Tail.size());
  return true;
}

bool HasCaptionPath(const TTreeCollection* Node, std::string_view Path) noexcept {
  for (;;) {
    if (!StripTail(Path, Node->GetCaption())) return false;
    Node = Node->GetCollection();
    if (Node == nullptr) return Path.empty();
    if (!StripTail(Path, ".")) return false;
  }
}

bool HasIndexPath(const TTreeCollection* Node, std::string_view Path) {
  if (Node->GetCollection() == nullptr) return Path.empty();
  for (;;) {
    if (!StripTail(Path, host::IntToStr(Node->GetIndex()))) return false;
    Node = Node->GetCollection();
    if (Node->GetCollection() == nullptr) return Path.empty();
    if (!StripTail(Path, ".")) return false;
  }
}

// The first node from `Start` on, in tree order to the end of the whole tree, that `Matches`.
template <class Predicate>
const TTreeCollection* FindFrom(const TTreeCollection* Start, Predicate Matches) {
  for (const TTreeCollection* n = Start; n != nullptr; n = detail::NextInPreOrder(n, nullptr)) {
    if (Matches(n)) return n;
  }
  return nullptr;
}

}  // namespace

int32_t TTreeCollection::GetLevel() const noexcept {
  int32_t level = 0;
  for (const TTreeCollection* n = FTreeCollection; n != nullptr; n = n->FTreeCollection) ++level;
  return level;
}

const TTreeCollection* TTreeCollection::GetNextSibling() const noexcept {
  return FTreeCollection != nullptr ? FTreeCollection->GetItem(GetIndex() + 1) : nullptr;
}

const TTreeCollection* TTreeCollection::getPrevSibling() const noexcept {
  // GetIndex is at least 0 here, so the previous index is -1 (no child) for a first child.
  return FTreeCollection != nullptr ? FTreeCollection->GetItem(GetIndex() - 1) : nullptr;
}

const TTreeCollection* TTreeCollection::GetNext() const noexcept {
  return detail::NextInPreOrder(this, nullptr);
}

const TTreeCollection* TTreeCollection::GetPrev() const noexcept {
  const TTreeCollection* node = getPrevSibling();
  if (node == nullptr) return FTreeCollection;
  while (node->GetCount() > 0) node = node->GetLastChild();
  return node;
}

const TTreeCollection* TTreeCollection::FindItemID(int32_t ID) const noexcept {
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->FID == ID) return GetItem(i);
  }
  return nullptr;
}

std::string TTreeCollection::GetIndexPath() const {
  std::string path;
  for (const TTreeCollection* node : LineageTopDown(this)) {
    if (node->FTreeCollection == nullptr) continue;  // the root has no index
    if (!path.empty()) path += '.';
    path += host::IntToStr(node->GetIndex());
  }
  return path;
}

std::string TTreeCollection::GetIDPath() const {
  if (FTreeCollection == nullptr) return std::string();
  std::string path;
  for (const TTreeCollection* node : LineageTopDown(this)) {
    if (!path.empty()) path += '.';
    path += IdentityValue(node);
  }
  return path;
}

std::string TTreeCollection::GetPath() const {
  std::string path;
  bool first = true;
  for (const TTreeCollection* node : LineageTopDown(this)) {
    if (!first) path += '.';
    path += node->FCaption;
    first = false;
  }
  return path;
}

const TTreeCollection* TTreeCollection::GetItemOnIndexPath(std::string_view Path) const {
  return FindFrom(GetFirstChild(),
                  [Path](const TTreeCollection* n) { return HasIndexPath(n, Path); });
}

const TTreeCollection* TTreeCollection::GetItemOnPath(std::string_view Path) const {
  return FindFrom(GetFirstChild(),
                  [Path](const TTreeCollection* n) { return HasCaptionPath(n, Path); });
}

}  // namespace Treecoll
