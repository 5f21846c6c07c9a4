//===- lists/HoareSort.h - The quicksort of the list and of a node's children -*- C++ -*-===//
//
// Hoare partitioning around the middle entry. The left part of each partition is sorted first
// and the right part waits on a heap stack, so the comparisons come in the same order as with
// recursion into the left part, and no input can exhaust the call stack. The scans stop at the
// range's ends, so an inconsistent comparison cannot leave the range. Internal to the library.
#pragma once

#include <cassert>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace Quorvellists::detail {

/// Sorts the entries `Low` to `High` (both included) of a list: `At(i)` is entry `i`,
/// `Compare(a, b)` orders two entries as `CompareStr` does, `Swap(i, j)` exchanges two.
template <class TAt, class TCompare, class TSwap>
void HoareSort(int32_t Low, int32_t High, TAt&& At, TCompare&& Compare, TSwap&& Swap) {
  assert(0 <= Low && Low <= High && "the caller sorts a range of at least one entry");
  std::vector<std::pair<int32_t, int32_t>> pending;
  int32_t l = Low;
  int32_t r = High;
  for (;;) {
    int32_t i = l;
    int32_t j = r;
    const auto pivot = At(l + (r - l) / 2);
    do {
      while (Compare(At(i), pivot) < 0 && i < r) ++i;
      while (Compare(At(j), pivot) > 0 && j > l) --j;
      if (i <= j) {
        Swap(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) {
      if (i < r) pending.emplace_back(i, r);
      r = j;
    } else if (i < r) {
      l = i;
    } else if (!pending.empty()) {
      std::tie(l, r) = pending.back();
      pending.pop_back();
    } else {
      return;
    }
  }
}

}  // namespace Quorvellists::detail
