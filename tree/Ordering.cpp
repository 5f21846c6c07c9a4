//===- tree/Ordering.cpp - Moving, exchanging, positioning, inserting and sorting -===//
//
// The sort is the list's quicksort over the child list, whose partitions wait on a heap stack,
// and a recursive sort of a subtree hands each descendant to a loop instead of nesting calls,
// so neither depth of the tree nor a bad split of the children can exhaust the call stack.
#include "treecoll/TreeNode.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host/SysUtils.h"
#include "lists/HoareSort.h"

namespace Treecoll {

namespace {

int32_t CompareCaptions(TTreeCollection* Item1, TTreeCollection* Item2) {
  return host::CompareStr(Item1->GetCaption(), Item2->GetCaption());
}

// The node whose Sort call a recursive sort loop is running, so that the base Sort of that
// node queues its children instead of starting a loop of its own.
struct TSortLoop {
  std::vector<TTreeCollection*> Pending;
  TTreeCollection* Current = nullptr;
};
thread_local TSortLoop* gSortLoop = nullptr;

void QueueChildrenWithChildren(TTreeCollection& Node, std::vector<TTreeCollection*>& Pending) {
  for (int32_t i = Node.GetCount() - 1; i >= 0; --i) {
    if (Node.GetItem(i)->GetCount() > 0) Pending.push_back(Node.GetItem(i));
  }
}

}  // namespace

void TTreeCollection::Move(int32_t CurIndex, int32_t NewIndex) {
  if (FList.Move(CurIndex, NewIndex)) {
    RefreshIndexHints(std::min(CurIndex, NewIndex), std::max(CurIndex, NewIndex));
  }
  if (TTreeCollection* moved = GetItem(NewIndex)) moved->Changed(true);
}

void TTreeCollection::Exchange(int32_t Index1, int32_t Index2) {
  if (!FList.Exchange(Index1, Index2)) return;
  RefreshIndexHints(Index1, Index1);
  RefreshIndexHints(Index2, Index2);
  GetItem(Index1)->Changed(true);
}

void TTreeCollection::SetIndex(int32_t Value) {
  if (FTreeCollection == nullptr) return;
  const int32_t current = GetIndex();
  if (Value == current) return;
  if (FTreeCollection->FList.Move(current, Value)) {
    const auto [from, to] = std::minmax(current, Value);
    FTreeCollection->RefreshIndexHints(from, to);
  }
  Changed(true);
}

TTreeCollection* TTreeCollection::Insert(int32_t Index, std::string_view ClassName) {
  TTreeCollection* item = Add(std::string(), ClassName);
  item->SetIndex(Index);
  return item;
}

void TTreeCollection::Sort(TTreeCollectionCompare Compare, bool Recursive) {
  if (FList.Count() > 0) {
    Quorvellists::detail::HoareSort(
        0, FList.Count() - 1,
        [this](int32_t Index) { return static_cast<TTreeCollection*>(FList.Get(Index)); }, Compare,
        [this](int32_t Index1, int32_t Index2) { FList.Exchange(Index1, Index2); });
    RefreshIndexHints(0, FList.Count() - 1);
  }
  if (!Recursive) return;
  if (gSortLoop != nullptr && gSortLoop->Current == this) {
    QueueChildrenWithChildren(*this, gSortLoop->Pending);
    return;
  }
  TSortLoop loop;
  TSortLoop* const outer = std::exchange(gSortLoop, &loop);
  struct TRestore {
    TSortLoop* Outer;
    ~TRestore() { gSortLoop = Outer; }
  } restore{outer};
  QueueChildrenWithChildren(*this, loop.Pending);
  while (!loop.Pending.empty()) {
    TTreeCollection* node = loop.Pending.back();
    loop.Pending.pop_back();
    loop.Current = node;
    node->Sort(Compare, Recursive);
    loop.Current = nullptr;
  }
}

void TTreeCollection::CustomSort(TTreeCollectionCompare Compare, bool Recursive) {
  Sort(Compare != nullptr ? Compare : CompareCaptions, Recursive);
}

void TTreeCollection::AlphaSort(bool Recursive) {
  CustomSort(nullptr, Recursive);
}

}  // namespace Treecoll
