//===- robustness/ListSortTest.cpp - Sorting with a comparison that contradicts itself -===//
//
// Found by fuzzing: a comparison that answers "less" (or "greater") for every pair ran the
// quicksort's scans past the ends of the list. Any order may come out of such a sort, but it
// must end, stay inside the list and keep every entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Quorvellists.h"

namespace {

int AlwaysLess(void*, void*) {
  return -1;
}
int AlwaysGreater(void*, void*) {
  return 1;
}
uint32_t gState = 1;
int ByCoinToss(void*, void*) {
  gState = gState * 1103515245u + 12345u;
  return static_cast<int>((gState >> 16) % 3) - 1;
}

TEST(ListSort, InconsistentComparisonStaysInsideAndKeepsEveryEntry) {
  for (auto compare : {AlwaysLess, AlwaysGreater, ByCoinToss}) {
    for (int n : {1, 2, 3, 17, 200}) {
      Quorvellists::TQuorvelList list;
      std::vector<void*> entries;
      for (int i = 0; i < n; ++i) {
        entries.push_back(reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)));
        list.Add(entries.back());
      }
      list.Sort(compare);
      std::vector<void*> after(list.List(), list.List() + list.Count());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, entries) << "n = " << n;
    }
  }
}

}  // namespace
