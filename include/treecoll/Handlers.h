//===- treecoll/Handlers.h - Change handlers from any callable (include Treecoll.h) -*- C++ -*-===//
//
// A node's change handler is a method reference: two words, an object and a function. That
// suits a member function of an object that outlives the tree (`TMethod::Bind`), but not a
// lambda with captures or a `std::function`, whose state must live somewhere. A
// `TChangeHandler` keeps such a callable in a counted block and hands out a method reference
// to it; every node whose handler is that reference counts as a holder, like every
// `TChangeHandler` that names it.
//
// Lifetime: the callable (and what it captured by value) lives while any node or
// `TChangeHandler` holds it, and is destroyed when the last one lets go: when the last such
// node is destroyed or given another handler. `Add` gives the new child the same callable,
// shared, not copied. What the callable captured by reference must outlive the nodes, as
// with any callback. A method reference got from `GetOnChange` does not hold the callable;
// keep a `TChangeHandler` made from it to use it after the nodes are gone.
#pragma once

#include <concepts>
#include <functional>
#include <type_traits>

#include "host/System.h"

namespace Treecoll {

class TTreeCollection;
class TChangeHandler;

/// The change handler: a method bound to an object, called with the reporting node.
using TTreeCollectionOnChange = host::TMethod<void(TTreeCollection* Item)>;
/// A second name of the change handler type.
using TSetObjectProc = TTreeCollectionOnChange;

/// What can be made into a change handler: anything callable with the reporting node that is
/// not already a method reference or a handler.
template <class F>
concept ChangeCallable = std::is_invocable_v < std::decay_t<F>
&, TTreeCollection* > &&!std::is_same_v<std::remove_cvref_t<F>, TTreeCollectionOnChange> &&
       !std::is_same_v<std::remove_cvref_t<F>, TChangeHandler>;

/// A counted hold on a change handler. Made from a callable, it owns that callable; made from
/// a method reference, it holds the callable behind it when there is one and otherwise just
/// carries the reference. Copies share the callable.
class TChangeHandler {
 public:
  TChangeHandler() noexcept = default;
  /// Keeps `Callable` in a new counted block.
  template <ChangeCallable F>
  TChangeHandler(F&& Callable)  // NOLINT: implicit, so that a lambda is a handler
      : TChangeHandler(std::function<void(TTreeCollection*)>(std::forward<F>(Callable))) {}
  explicit TChangeHandler(std::function<void(TTreeCollection*)> Callable);
  /// Holds the callable behind `Method`, if there is one.
  explicit TChangeHandler(TTreeCollectionOnChange Method) noexcept;
  TChangeHandler(const TChangeHandler& Other) noexcept;
  TChangeHandler(TChangeHandler&& Other) noexcept;
  TChangeHandler& operator=(TChangeHandler Other) noexcept;
  ~TChangeHandler();

  /// The method reference that calls the handler; valid while this object holds it.
  TTreeCollectionOnChange Method() const noexcept { return FMethod; }

 private:
  TTreeCollectionOnChange FMethod;
};

namespace detail {

/// Counts one more holder of the callable behind `Method`; nothing for other methods.
void RetainHandler(TTreeCollectionOnChange Method) noexcept;
/// Counts one holder less, destroying the callable after the last.
void ReleaseHandler(TTreeCollectionOnChange Method) noexcept;

}  // namespace detail

}  // namespace Treecoll
