//===- treecoll/TreeNode.h - The tree node TTreeCollection (include Treecoll.h) -*- C++ -*-===//
//
// `TTreeCollection` is at once an item (caption, identifier, owner, data reference, change
// handler) and the ordered, owned collection of its children. A tree is a node without parent
// together with everything below it; there is no separate tree object. Applications derive
// their node classes from it:
//
//   class TSampleNode : public Treecoll::TTreeCollection {
//     QUORVEL_CLASS(TSampleNode, Treecoll::TTreeCollection)
//    public:
//     using TTreeCollection::TTreeCollection;
//   };
//
// Ownership: a parent owns its children; clearing or destroying a node destroys its subtree.
// A detached node (`RemoveItem`, `SetTreeCollection(nullptr)`, `SetCount` shrinking) belongs to
// whoever detached it and must be deleted by them; `Detach` and `SetCountDetach` do the same
// and hand the nodes over as `std::unique_ptr`. Every other function that returns a node
// pointer lends it: the node stays owned by its parent (or by whoever owns the root).
// `new TNode(parent)`, `Add`, `Insert` and `_Add` give the new node to the parent; a node made
// without parent belongs to its maker.
//
// The C++ face beside the classic interface: handlers from any callable
// (`SetonChange([&](TTreeCollection* n) { ... })`, see Handlers.h), typed children
// (`Add<TTask>("Design")`), checked downcasts (`As<TTask>()`, `FindItem<TTask>(id)`), ranges
// (`Children()`, `Descendants()`, `Ancestors()`, see NodeRanges.h), const navigation that
// hands out const nodes, and node classes that register themselves (`QUORVEL_NODE_CLASS`).
//
// A detached node keeps its former parent as owner, as `GetOwner` shows, for as long as that
// parent lives: a node that is destroyed clears the owner of every node without parent that
// names it (detached from it, or given it by `SetOwner`), so that no operation reaches a
// destroyed node; `GetOwner` then gives nil. An owner that is not a node is the application's
// to keep alive.
//
// Memory: a node takes 96 bytes plus its entry in the parent's list. The fields most nodes never
// set (handler, data reference, owner without parent, cached property name) take a block of
// their own when first set; the setters that say they raise nothing end the process when memory
// for that block is refused, as any failed allocation where no error may pass.
//
// Change notification: a node reports a change of itself to its parent (`Changed`), and the
// parent's `Update` hands it to the parent's handler, unless the parent is batching
// (`BeginUpdate`). Changes to the child list of a root are never reported.
//
// Construction and destruction in C++: a base constructor or destructor reaches only the base
// versions of the virtual operations, unlike the host's object model. So the insertion into
// the parent during construction runs the parent's (complete) operations but none of the new
// node's overrides, and the `Clear` of the destructor runs the base `BeginUpdate`, `EndUpdate`
// and `Changed`. A subtree is destroyed without recursion per level: the children of a node
// that dies with its parent are detached from it and destroyed right after it, in tree order,
// so a node's own destructor sees its children but, when it dies with its parent, no longer
// sees that parent (`GetCollection` and `GetOwner` give nil).
//
// No operation recurses per tree level; chains of millions of nodes are built, walked, sorted
// and destroyed with explicit loops. `GetIndex` is O(1) in the common case: each node remembers
// its position and checks it against the parent's list before trusting it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Quorvellists.h"
#include "host/System.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Persistent.h"
#include "treecoll/Handlers.h"
#include "treecoll/KeptRecord.h"
#include "treecoll/NodeRanges.h"

namespace Treecoll {

/// The exception class of the tree unit; it carries a message text.
QUORVEL_EXCEPTION(ETreeCollectionError, host::Exception);

class TTreeCollection;

namespace detail {
struct TNodeInternals;
struct TNodeExtras;

/// Owns the block of a node's rarely set fields, made on first use (internal to the library).
class TNodeExtrasHandle {
 public:
  TNodeExtrasHandle() noexcept = default;
  ~TNodeExtrasHandle();
  TNodeExtrasHandle(const TNodeExtrasHandle&) = delete;
  TNodeExtrasHandle& operator=(const TNodeExtrasHandle&) = delete;

  TNodeExtras* Get() const noexcept { return FBlock; }
  /// The block, made now when there is none; raises `std::bad_alloc` when memory is refused.
  TNodeExtras& Make();

 private:
  TNodeExtras* FBlock = nullptr;
};
}  // namespace detail

/// A class reference for node classes: constructs the class it names with a given parent.
using TTreeCollectionClass = host::TClassOf<TTreeCollection>;

/// A node class that C++ code can name as a type: it derives from `TTreeCollection`, declares
/// its own class record (`QUORVEL_CLASS` or `QUORVEL_NODE_CLASS`; without one, it would pass
/// for its base in every class test) and has the family constructor taking the parent.
template <class T>
concept NodeClass =
    std::derived_from<T, TTreeCollection> && std::constructible_from<T, TTreeCollection*> &&
    std::is_same_v<decltype(&T::ClassType), host::TClass (T::*)() const noexcept>;

/// Declares a node class's record, as `QUORVEL_CLASS` does, and registers the class with the
/// host's class registry when the program starts, so that trees naming it can be read (and
/// `Add` finds it by name) without a `RegisterClass` call to forget. Every program that
/// includes the declaration registers it.
#define QUORVEL_NODE_CLASS(Self, Base) \
  QUORVEL_CLASS(Self, Base)            \
  static inline const bool QuorvelRegisteredWithHost = (::host::RegisterClass(StaticClass()), true);

/// The per-child procedure of `SetCount`: the new child's index and the child.
using TSetCountProc = void (*)(int32_t Index, TTreeCollection* Item);
/// A sort comparison: negative when `Item1` belongs before `Item2`, zero when equal for the
/// order, positive when after.
using TTreeCollectionCompare = int32_t (*)(TTreeCollection* Item1, TTreeCollection* Item2);

/// Told that a node is about to go: `ChildrenOnly` false when the node itself is about to be
/// destroyed (its subtree still intact; called once per destruction, not for each node of the
/// subtree), true when `Clear` is about to destroy all its children. For code that keeps
/// references into trees, such as the editor window. It must not raise or change the tree.
using TNodeGoingHook = void (*)(TTreeCollection* Node, bool ChildrenOnly);
/// Installs the process's one hook (nil removes it); returns the previous one.
TNodeGoingHook SetNodeGoingHook(TNodeGoingHook Hook) noexcept;

/// The message of a refused insertion or re-parenting.
inline constexpr const char* SUnableSetCollection = "Unable Set Collection";

/// The tree node. Every operation given a bad index yields nil, -1 or false, or does nothing;
/// it never raises.
class TTreeCollection : public host::TPersistent {
  QUORVEL_CLASS(TTreeCollection, host::TPersistent)

 public:
  using TFamilyArg = TTreeCollection;

  /// Creates an empty node; with `ACollection` the node becomes its last child (reported as an
  /// insertion into `ACollection`). When that insertion fails, raises `ETreeCollectionError`
  /// "Unable Set Collection" and leaves nothing in `ACollection`. The new node does not take
  /// over the parent's handler (only `Add` copies it).
  explicit TTreeCollection(TTreeCollection* ACollection);
  /// Silences the reports of its children, destroys its subtree (reported once to the parent,
  /// as the end of a batch) and takes itself out of its parent (reported as a removal), unless
  /// the parent is itself clearing.
  ~TTreeCollection() override;

  /// Nodes made while a tree stream is read, and by `Add` and `_Add`, take their storage from
  /// a pool of the tree unit, which keeps the memory of destroyed nodes for the next ones
  /// instead of giving it back to the system; nodes made with `new` are ordinary heap blocks. Both
  /// kinds are destroyed with `delete` (never the global `::operator delete`). Nodes of a class
  /// aligned above 16 bytes are always ordinary heap blocks of that alignment.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Block, std::size_t Size) noexcept;
  static void* operator new(std::size_t Size, std::align_val_t Alignment);
  static void operator delete(void* Block, std::size_t Size, std::align_val_t Alignment) noexcept;

  // ---- Copying --------------------------------------------------------------------------

  /// Copies the content of `Source` into this node.
  void Assign(host::TPersistent* Source) override;
  /// The child at `Index` takes over the content of `Value` through its `Assign`; nothing
  /// happens when no child stands at `Index`.
  void SetItem(int32_t Index, TTreeCollection* Value);

  // ---- Overridable operations -----------------------------------------------------------

  /// Reports this node to its parent: the parent's `Update` with nil when `AllItems`, else
  /// with this node; nothing when there is no parent or the parent is batching.
  virtual void Changed(bool AllItems);
  /// The class name in the base.
  virtual std::string GetDisplayName();
  /// Moves this node to position `Value` among its siblings and reports `Changed(true)`.
  /// Nothing happens without a parent or when `Value` is the current index; a `Value` that
  /// names no position leaves the order unchanged but still reports.
  virtual void SetIndex(int32_t Value);
  /// Hands a report to this node's handler: with `Item`, or with this node's parent when
  /// `Item` is nil (nothing when there is no parent). Nothing without a handler.
  virtual void Update(TTreeCollection* Item);
  /// The class from which `_Add` creates children; the base gives `TTreeCollection` itself,
  /// whatever the class of the receiver.
  virtual TTreeCollectionClass InternalGetClass();
  /// Constructs a child of `InternalGetClass` (appended last) without caption or handler;
  /// the parent owns it.
  virtual TTreeCollection* _Add();
  /// True for a flat list whose children take no children; false in the base.
  virtual bool IsList();
  /// Enters a batch: reports addressed to this node are suppressed while the depth is not 0.
  virtual void BeginUpdate();
  /// Raises the child list's capacity to `MinCapacity` when it is smaller (within the list's
  /// limits), then `BeginUpdate`.
  virtual void BeginUpdateMinCapacity(int32_t MinCapacity);
  /// Leaves a batch and reports this node to its parent, every time (also while the depth
  /// stays above 0). An unpaired call makes the depth negative, which also suppresses.
  virtual void EndUpdate();
  /// The parent if there is one, else the owner field.
  host::TPersistent* GetOwner() override;
  /// Sorts the children with `Compare` (which must not be nil), and with `Recursive` the
  /// children of every node of the subtree. Reports nothing. With `Recursive`, the base sorts
  /// the levels below without recursion: each descendant that has children gets its own
  /// `Sort` called, in tree order, after the call on its parent has returned.
  virtual void Sort(TTreeCollectionCompare Compare, bool Recursive);

  // ---- Membership -----------------------------------------------------------------------

  /// Appends `Item` (not nil) as last child, gives it the next identifier and this node as
  /// owner, and reports this node. It neither detaches `Item` from an earlier parent nor
  /// refuses a node already listed; `SetTreeCollection` does that. Raises
  /// `Quorvellists::EListError` when the child list is full.
  void InsertItem(TTreeCollection* Item);
  /// Detaches the child `Item` (reported by `Item` as a removal); `Item` is not destroyed and
  /// keeps its identifier and owner. Does nothing when `Item` is not a child of this node.
  void RemoveItem(TTreeCollection* Item);
  /// Moves this node to the end of `Value`'s children with a new identifier; nil detaches it.
  /// Nothing happens when `Value` is the current parent. Raises `ETreeCollectionError`
  /// "Unable Set Collection" and changes nothing when `Value` is this node or one of its
  /// descendants.
  void SetTreeCollection(TTreeCollection* Value);
  /// The parent; nil for a root or a detached node.
  TTreeCollection* GetCollection() noexcept { return FTreeCollection; }
  const TTreeCollection* GetCollection() const noexcept { return FTreeCollection; }
  /// Detaches and destroys the child `Item` inside a batch of this node. Does nothing when
  /// `Item` is not a child of this node.
  void DeleteItem(TTreeCollection* Item);
  /// Destroys all children inside a batch (reported once at its end); nothing at all when
  /// there are none. Identifiers continue after a `Clear`.
  void Clear();

  // ---- Counting and indexed access ------------------------------------------------------

  int32_t GetCount() const noexcept { return FList.Count(); }
  /// Grows the children to `NewCount` with `_Add`, calling `Proc` (or the default, which sets
  /// the caption "Item#<index>") for each new child; shrinks by detaching (not destroying) the
  /// surplus children, last first; 0 or a negative count destroys all children. All inside a
  /// batch, closed also when a step raises.
  void SetCount(int32_t NewCount, TSetCountProc Proc = nullptr);
  /// The child at `Index`, or nil outside 0 to count minus 1.
  TTreeCollection* GetItem(int32_t Index) noexcept {
    return static_cast<TTreeCollection*>(FList.Get(Index));
  }
  const TTreeCollection* GetItem(int32_t Index) const noexcept {
    return static_cast<const TTreeCollection*>(FList.Get(Index));
  }
  /// This node's position in its parent's list, -1 without parent.
  int32_t GetIndex() const noexcept;

  // ---- Creating children ----------------------------------------------------------------

  /// Constructs a child of the class registered with the host under `ClassName`, appended
  /// last, with `Caption` and this node's handler. Raises `ETreeCollectionError` with the
  /// class-not-found text when the name is unknown or names a class that is not a node class;
  /// nothing is created then. The parent owns the child.
  TTreeCollection* Add(const std::string& Caption = std::string(),
                       std::string_view ClassName = "TTreeCollection");
  /// `Add` with an empty caption and `ClassName`, then `SetIndex(Index)` on the new child; an
  /// `Index` that names no position leaves it last.
  TTreeCollection* Insert(int32_t Index, std::string_view ClassName = "TTreeCollection");
  /// `Add` for the node class `T`, named as a type: a `T` appended last with `Caption` and this
  /// node's handler. `T` need not be registered with the host.
  template <NodeClass T>
  T* Add(const std::string& Caption = std::string()) {
    return static_cast<T*>(AddChild(T::StaticClass(), Caption));
  }
  /// `Insert` for the node class `T`: a `T` with `Caption`, then `SetIndex(Index)` on it.
  template <NodeClass T>
  T* Insert(int32_t Index, const std::string& Caption = std::string()) {
    T* item = Add<T>(Caption);
    item->SetIndex(Index);
    return item;
  }

  // ---- Handing detached nodes over ------------------------------------------------------

  /// `RemoveItem(Item)`, handing the detached child over; nil when `Item` is not a child.
  std::unique_ptr<TTreeCollection> Detach(TTreeCollection* Item);
  /// `SetCount`, handing over the children a shrinking count detaches (in the order they were
  /// detached: last first). Growing and a count of 0 or less hand over nothing. When a step
  /// raises, the nodes detached so far are destroyed.
  std::vector<std::unique_ptr<TTreeCollection>> SetCountDetach(int32_t NewCount,
                                                               TSetCountProc Proc = nullptr);

  // ---- Checked downcasts ----------------------------------------------------------------

  /// This node as a `T`, or nil when it is none.
  template <NodeClass T>
  T* As() noexcept {
    return InheritsFrom(T::StaticClass()) ? static_cast<T*>(this) : nullptr;
  }
  template <NodeClass T>
  const T* As() const noexcept {
    return InheritsFrom(T::StaticClass()) ? static_cast<const T*>(this) : nullptr;
  }
  /// `FindItemID(ID)` as a `T`: nil when no direct child has `ID` or that child is not a `T`.
  template <NodeClass T>
  T* FindItem(int32_t ID) noexcept {
    TTreeCollection* item = FindItemID(ID);
    return item != nullptr ? item->As<T>() : nullptr;
  }
  template <NodeClass T>
  const T* FindItem(int32_t ID) const noexcept {
    const TTreeCollection* item = FindItemID(ID);
    return item != nullptr ? item->As<T>() : nullptr;
  }

  // ---- Caption, owner, data, handler ----------------------------------------------------

  const std::string& GetCaption() const noexcept { return FCaption; }
  /// Stores the caption; reports nothing.
  void SetCaption(std::string_view Value) { FCaption.assign(Value); }
  /// The identifier the parent gave on insertion (0 for a node never inserted).
  int32_t GetID() const noexcept { return FID; }
  /// The owner field becomes the parent if there is one, else `AOwner`.
  void SetOwner(host::TPersistent* AOwner) noexcept;
  /// Free for the application; never read by the library, not owned.
  host::TObject* GetData() const noexcept;
  void SetData(host::TObject* Value) noexcept;
  TTreeCollectionOnChange GetOnChange() const noexcept;
  /// Gives the whole subtree the handler `Value`; an unassigned value removes the handlers.
  /// Reports nothing.
  void SetonChange(TTreeCollectionOnChange Value) noexcept;
  /// Gives the whole subtree a handler made from `Handler`: a lambda (captures allowed), a
  /// `std::function`, a free function, `std::bind_front(&TView::Changed, &view)`. The nodes
  /// share the callable and keep it alive; see Handlers.h for its lifetime.
  template <ChangeCallable F>
  void SetonChange(F&& Handler) {
    SetonChange(TChangeHandler(std::forward<F>(Handler)).Method());
  }
  /// The batching depth.
  int32_t GetUpdateCount() const noexcept { return FUpdateCount; }

  // ---- Navigation -----------------------------------------------------------------------
  //
  // Each function comes twice: called on a const node it hands out const nodes, so a const
  // tree cannot be changed through what its navigation returns.

  /// The number of ancestors.
  int32_t GetLevel() const noexcept;
  TTreeCollection* GetFirstChild() noexcept { return GetItem(0); }
  const TTreeCollection* GetFirstChild() const noexcept { return GetItem(0); }
  TTreeCollection* GetLastChild() noexcept { return GetItem(GetCount() - 1); }
  const TTreeCollection* GetLastChild() const noexcept { return GetItem(GetCount() - 1); }
  /// The parent's child after this one; nil without parent or for the last child.
  const TTreeCollection* GetNextSibling() const noexcept;
  TTreeCollection* GetNextSibling() noexcept {
    return MutableNode(std::as_const(*this).GetNextSibling());
  }
  /// The parent's child before this one; nil without parent or for the first child.
  const TTreeCollection* getPrevSibling() const noexcept;
  TTreeCollection* getPrevSibling() noexcept {
    return MutableNode(std::as_const(*this).getPrevSibling());
  }
  /// The next node in depth-first pre-order of the whole tree (not only this subtree); nil
  /// after the last node.
  const TTreeCollection* GetNext() const noexcept;
  TTreeCollection* GetNext() noexcept { return MutableNode(std::as_const(*this).GetNext()); }
  /// The previous node in depth-first pre-order; nil for a node without parent.
  const TTreeCollection* GetPrev() const noexcept;
  TTreeCollection* GetPrev() noexcept { return MutableNode(std::as_const(*this).GetPrev()); }
  /// The first direct child with identifier `ID`; grandchildren are not searched.
  const TTreeCollection* FindItemID(int32_t ID) const noexcept;
  TTreeCollection* FindItemID(int32_t ID) noexcept {
    return MutableNode(std::as_const(*this).FindItemID(ID));
  }

  // ---- Ranges ---------------------------------------------------------------------------

  /// The children, first to last: a random-access range (`for (auto* child : node.Children())`).
  TChildRange<TTreeCollection> Children() noexcept { return TChildRange<TTreeCollection>(this); }
  TChildRange<const TTreeCollection> Children() const noexcept {
    return TChildRange<const TTreeCollection>(this);
  }
  /// The subtree in depth-first pre-order, this node excluded, each node with its depth below
  /// this one (`for (auto [node, depth] : root.Descendants())`). No recursion, no storage.
  TDescendantRange<TTreeCollection> Descendants() noexcept {
    return TDescendantRange<TTreeCollection>(this);
  }
  TDescendantRange<const TTreeCollection> Descendants() const noexcept {
    return TDescendantRange<const TTreeCollection>(this);
  }
  /// The parent, its parent, and so on to the root.
  TAncestorRange<TTreeCollection> Ancestors() noexcept {
    return TAncestorRange<TTreeCollection>(this);
  }
  TAncestorRange<const TTreeCollection> Ancestors() const noexcept {
    return TAncestorRange<const TTreeCollection>(this);
  }

  // ---- Paths ----------------------------------------------------------------------------
  //
  // Path elements are joined by "." with no escaping. The index path names the indices from
  // the top down without the root ("0.2"); the identity path names the identity values of
  // the root and every node down to this one; the caption path names the captions from the
  // root's down ("Root.A.B", or ".A.B" under a root without caption).

  /// The index path; empty for a node without parent.
  std::string GetIndexPath() const;
  /// The identity path; empty for a node without parent. A node's identity value is its
  /// address read as an unsigned 64-bit integer, in decimal: unique while the node exists,
  /// changed by a copy or a reload, never stored.
  std::string GetIDPath() const;
  /// The caption path; a root's is its caption.
  std::string GetPath() const;
  /// The first node after this one in tree order, starting with the first child and going on
  /// to the end of the whole tree, whose full index path equals `Path`; nil when none does.
  const TTreeCollection* GetItemOnIndexPath(std::string_view Path) const;
  TTreeCollection* GetItemOnIndexPath(std::string_view Path) {
    return MutableNode(std::as_const(*this).GetItemOnIndexPath(Path));
  }
  /// As `GetItemOnIndexPath`, for the caption path.
  const TTreeCollection* GetItemOnPath(std::string_view Path) const;
  TTreeCollection* GetItemOnPath(std::string_view Path) {
    return MutableNode(std::as_const(*this).GetItemOnPath(Path));
  }
  /// The name of the owner's published property that holds this node, or empty; the name
  /// found is cached for the life of the node.
  std::string GetPropName();

  // ---- Ordering -------------------------------------------------------------------------

  /// Moves the child at `CurIndex` to `NewIndex` (the entries between shift towards the old
  /// position); then the child standing at `NewIndex`, if any, reports `Changed(true)`, also
  /// when nothing moved.
  void Move(int32_t CurIndex, int32_t NewIndex);
  /// Swaps two children and reports the one now at `Index1`; nothing at all when either index
  /// names no child.
  void Exchange(int32_t Index1, int32_t Index2);
  /// `Sort` with `Compare`, or with the caption comparison when `Compare` is nil.
  void CustomSort(TTreeCollectionCompare Compare, bool Recursive);
  /// Sorts by caption, byte-wise (`host::CompareStr`).
  void AlphaSort(bool Recursive);

  // ---- Records kept from a stream (TReadOptions::KeepUnknown) ----------------------------

  /// The records of the stream that this node's class does not publish, in name order; they
  /// are written back among the class's own records. Empty unless read with KeepUnknown.
  const std::vector<TKeptRecord>& KeptRecords() const noexcept;
  /// The value bytes of the kept record `Name`; nil when there is none.
  const std::string* FindKeptRecord(std::string_view Name) const noexcept;
  /// Sets the kept record `Name` (1 to 255 bytes) to the value bytes `Value`, added in name
  /// order when new. The bytes are written as they are: they must be one whole value.
  void SetKeptRecord(std::string_view Name, std::string Value);
  /// What the node keeps, or nil; for the stream's reader and writer.
  detail::TKeptData* KeptData() const noexcept {
    return FExtras.Get() != nullptr ? KeptDataOfExtras() : nullptr;
  }
  detail::TKeptData& MakeKeptData();
  void DropKeptData() noexcept;

 private:
  friend struct detail::TNodeInternals;

  // The kept records of the node's block of rarely set fields, or nil.
  detail::TKeptData* KeptDataOfExtras() const noexcept;

  // Ordered to leave no gaps, a tree holds millions of these; what saving and walking read of
  // every node (caption, child list) comes first, next to the class pointer. The handler, the
  // data reference, the owner of a node without parent, the cached property name and the
  // records kept from a stream live in a block of their own, made when one is first set, so
  // that a node that has none takes 96 bytes.
  std::string FCaption;
  Quorvellists::TQuorvelList FList;
  TTreeCollection* FTreeCollection = nullptr;
  detail::TNodeExtrasHandle FExtras;
  int32_t FID = 0;
  int32_t FUpdateCount = 0;
  int32_t FNextID = 0;
  // Where this node stood in its parent's list when last seen; checked before use. A list
  // holds fewer than 2^30 entries.
  mutable int32_t FIndexHint : 31 = -1;
  bool FClearing : 1 = false;

  // A node found from a non-const node of the same tree; the tree is not const.
  static TTreeCollection* MutableNode(const TTreeCollection* Node) noexcept {
    return const_cast<TTreeCollection*>(Node);
  }
  // The child of class `Class` made by `Add`, with `Caption` and this node's handler.
  TTreeCollection* AddChild(TTreeCollectionClass Class, const std::string& Caption);
  // `SetCount`, passing the children a shrinking count detaches to `Taken` when it is given.
  void SetCountTaking(int32_t NewCount, TSetCountProc Proc,
                      std::vector<std::unique_ptr<TTreeCollection>>* Taken);
  // `RemoveItem`; the node keeps this one as owner when `KeepsOwner`.
  void DetachItem(TTreeCollection* Item, bool KeepsOwner);
  // Remembers the positions of the children at indices From to To.
  void RefreshIndexHints(int32_t From, int32_t To) noexcept;
  // Destroys the children in index order, their subtrees without recursion.
  void DestroyChildren() noexcept;
  // Hands the children of a node that dies with its parent to the running destruction loop.
  void DeferChildren() noexcept;
  // True when this node is `Node` or lies below it.
  bool IsSelfOrBelow(const TTreeCollection* Node) const noexcept;
};

/// Registers `TTreeCollection` with the host's class registry, on which `Add` and the stream
/// reader rely. Calling it again does nothing.
void RegisterTreeCollectionWithHost();

}  // namespace Treecoll
