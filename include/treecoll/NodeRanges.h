//===- treecoll/NodeRanges.h - Children, descendants and ancestors as ranges (include Treecoll.h)
//-*- C++ -*-===//
//
// The ranges a node hands out with `Children()`, `Descendants()` and `Ancestors()`. They name
// the node they start from and hold nothing else, so they are cheap to copy and may outlive
// the expression that made them (borrowed ranges), but not the nodes. `N` is
// `TTreeCollection` or `const TTreeCollection`: a walk from a const node yields const nodes.
//
// The tree must not change shape while a range is walked, except that the node an iterator
// stands on may be changed in place (caption, data, handler). Every step is O(1) amortised and
// none recurses: the walks follow the parent links and the remembered positions of the nodes.
//
// The ranges are views by `std::ranges::view_base`, with the few members of
// `std::ranges::view_interface` written out: clang 14 checks that interface's constraints when
// the node class names its ranges, while the node class is still incomplete.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <utility>

namespace Treecoll {

/// The node itself: what a walk of children yields unless told otherwise.
struct TSameNode {
  template <class T>
  T* operator()(T* Node) const noexcept {
    return Node;
  }
};

/// Random access by index into the children of one node; yields `Project(child)`.
template <class N, class Project = TSameNode>
class TChildIterator {
 public:
  using value_type = decltype(Project{}(std::declval<N*>()));
  using difference_type = std::ptrdiff_t;
  using iterator_concept = std::random_access_iterator_tag;
  using iterator_category = std::input_iterator_tag;  // yields values, not references

  TChildIterator() noexcept = default;
  TChildIterator(N* Parent, int32_t Index) noexcept : FParent(Parent), FIndex(Index) {}

  value_type operator*() const noexcept { return Project{}(FParent->GetItem(FIndex)); }
  value_type operator[](difference_type Offset) const noexcept { return *(*this + Offset); }
  TChildIterator& operator++() noexcept { return *this += 1; }
  TChildIterator operator++(int) noexcept { return std::exchange(*this, *this + 1); }
  TChildIterator& operator--() noexcept { return *this -= 1; }
  TChildIterator operator--(int) noexcept { return std::exchange(*this, *this - 1); }
  TChildIterator& operator+=(difference_type Offset) noexcept {
    FIndex += static_cast<int32_t>(Offset);
    return *this;
  }
  TChildIterator& operator-=(difference_type Offset) noexcept { return *this += -Offset; }
  friend TChildIterator operator+(TChildIterator It, difference_type Offset) noexcept {
    return It += Offset;
  }
  friend TChildIterator operator+(difference_type Offset, TChildIterator It) noexcept {
    return It += Offset;
  }
  friend TChildIterator operator-(TChildIterator It, difference_type Offset) noexcept {
    return It -= Offset;
  }
  friend difference_type operator-(const TChildIterator& A, const TChildIterator& B) noexcept {
    return A.FIndex - B.FIndex;
  }
  friend bool operator==(const TChildIterator& A, const TChildIterator& B) noexcept {
    return A.FIndex == B.FIndex;
  }
  friend std::strong_ordering operator<=>(const TChildIterator& A,
                                          const TChildIterator& B) noexcept {
    return A.FIndex <=> B.FIndex;
  }

 private:
  N* FParent = nullptr;
  int32_t FIndex = 0;
};

/// The children of a node, first to last (each as `Project(child)`).
template <class N, class Project = TSameNode>
class TChildRange : public std::ranges::view_base {
 public:
  using iterator = TChildIterator<N, Project>;

  TChildRange() noexcept = default;
  explicit TChildRange(N* Parent) noexcept : FParent(Parent) {}
  iterator begin() const noexcept { return {FParent, 0}; }
  iterator end() const noexcept { return {FParent, Count()}; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(Count()); }
  bool empty() const noexcept { return Count() == 0; }
  typename iterator::value_type operator[](std::ptrdiff_t Index) const noexcept {
    return begin()[Index];
  }

 private:
  int32_t Count() const noexcept { return FParent != nullptr ? FParent->GetCount() : 0; }

  N* FParent = nullptr;
};

/// A node met by a walk of descendants, with its depth below the node the walk started from
/// (1 for that node's children). Converts to the node, so that code wanting only the node can
/// take it as a pointer; `auto [node, depth]` takes both.
template <class N>
struct TDescendant {
  N* Node;
  int32_t Depth;
  operator N*() const noexcept { return Node; }  // NOLINT: implicit on purpose
  N* operator->() const noexcept { return Node; }
};

/// What the walks of descendants and of ancestors share: a forward iterator that yields values
/// and stands on one node (nil at the end), equal to another that stands on the same node, its
/// postfix step made from the prefix step and `*` that `It` defines.
template <class It, class N>
class TNodeWalk {
 public:
  using difference_type = std::ptrdiff_t;
  using iterator_concept = std::forward_iterator_tag;
  using iterator_category = std::input_iterator_tag;  // yields values, not references

  bool operator==(const TNodeWalk&) const noexcept = default;
  friend It operator++(It& Walk, int) noexcept {
    It before = Walk;
    ++Walk;
    return before;
  }

 protected:
  TNodeWalk() noexcept = default;
  explicit TNodeWalk(N* Node) noexcept : FNode(Node) {}

  N* FNode = nullptr;
};

/// Depth-first pre-order through the subtree of one node, that node excluded.
template <class N>
class TDescendantIterator : public TNodeWalk<TDescendantIterator<N>, N> {
  using TNodeWalk<TDescendantIterator, N>::FNode;

 public:
  using value_type = TDescendant<N>;

  TDescendantIterator() noexcept = default;
  /// The first descendant of `Top`, or the end when it has none.
  explicit TDescendantIterator(N* Top) noexcept
      : TNodeWalk<TDescendantIterator, N>(Top != nullptr ? Top->GetFirstChild() : nullptr),
        FTop(Top) {}

  TDescendant<N> operator*() const noexcept { return {FNode, FDepth}; }
  /// The depth of the current node below the top (1 for a child of the top).
  int32_t Depth() const noexcept { return FDepth; }

  TDescendantIterator& operator++() noexcept {
    if (FNode->GetCount() > 0) {
      FNode = FNode->GetFirstChild();
      ++FDepth;
      return *this;
    }
    for (; FNode != FTop; FNode = FNode->GetCollection(), --FDepth) {
      if (N* sibling = FNode->GetNextSibling()) {
        FNode = sibling;
        return *this;
      }
    }
    FNode = nullptr;
    return *this;
  }

 private:
  N* FTop = nullptr;
  int32_t FDepth = 1;
};

/// The subtree of a node in depth-first pre-order, the node itself excluded.
template <class N>
class TDescendantRange : public std::ranges::view_base {
 public:
  TDescendantRange() noexcept = default;
  explicit TDescendantRange(N* Top) noexcept : FTop(Top) {}
  TDescendantIterator<N> begin() const noexcept { return TDescendantIterator<N>(FTop); }
  TDescendantIterator<N> end() const noexcept { return {}; }
  bool empty() const noexcept { return begin() == end(); }

 private:
  N* FTop = nullptr;
};

/// From a node's parent up to the root.
template <class N>
class TAncestorIterator : public TNodeWalk<TAncestorIterator<N>, N> {
  using TNodeWalk<TAncestorIterator, N>::FNode;

 public:
  using value_type = N*;

  TAncestorIterator() noexcept = default;
  explicit TAncestorIterator(N* Node) noexcept : TNodeWalk<TAncestorIterator, N>(Node) {}

  N* operator*() const noexcept { return FNode; }
  TAncestorIterator& operator++() noexcept {
    FNode = FNode->GetCollection();
    return *this;
  }
};

/// The ancestors of a node, its parent first and the root last.
template <class N>
class TAncestorRange : public std::ranges::view_base {
 public:
  TAncestorRange() noexcept = default;
  explicit TAncestorRange(N* Node) noexcept : FNode(Node) {}
  TAncestorIterator<N> begin() const noexcept {
    return TAncestorIterator<N>(FNode != nullptr ? FNode->GetCollection() : nullptr);
  }
  TAncestorIterator<N> end() const noexcept { return {}; }
  bool empty() const noexcept { return begin() == end(); }

 private:
  N* FNode = nullptr;
};

}  // namespace Treecoll

template <class N, class Project>
inline constexpr bool std::ranges::enable_borrowed_range<Treecoll::TChildRange<N, Project>> = true;
template <class N>
inline constexpr bool std::ranges::enable_borrowed_range<Treecoll::TDescendantRange<N>> = true;
template <class N>
inline constexpr bool std::ranges::enable_borrowed_range<Treecoll::TAncestorRange<N>> = true;
