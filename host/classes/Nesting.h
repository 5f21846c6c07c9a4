//===- host/classes/Nesting.h - Limiting the depth of a recursion -*- C++ -*-===//
//
// Reading and writing objects that properties hold recurses once a level; a hostile image or a
// cycle of objects would take it deeper than the stack allows. A count of the open levels, kept
// by a guard for the length of each level's scope, stops it at a limit instead.
#pragma once

#include <utility>

namespace host {

/// Counts one level in `Nesting` for the duration of a scope. The level past `Limit` is not
/// entered: `Refuse`, which must raise, is called instead and the count stays as it was.
class TNestingGuard {
 public:
  template <class F>
  TNestingGuard(int& Nesting, int Limit, F&& Refuse) : FNesting(Nesting) {
    if (FNesting >= Limit) std::forward<F>(Refuse)();
    ++FNesting;
  }
  ~TNestingGuard() { --FNesting; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;

 private:
  int& FNesting;
};

}  // namespace host
