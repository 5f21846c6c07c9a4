//===- tests/lists/QuorvelListTest.cpp - The growable pointer list -------===//
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Quorvellists.h"
#include "host/system/BlockPool.h"
#include "support/ExpectThrowMsg.h"

namespace {

using Quorvellists::TQuorvelList;

// Entries are letters: each letter stands for a distinct pointer, '.' for nil.
char gSlots[26];

// A letter's place in the alphabet is its slot, so C gives &gSlots[2]. Only A to Z and the dot are
// valid, as other characters would index outside the 26 slots.
void* Entry(char Letter) {
  return Letter == '.' ? nullptr : &gSlots[Letter - 'A'];
}

void Fill(TQuorvelList& List, const std::string& Letters) {
  for (char c : Letters) List.Add(Entry(c));
}

// Reverses Entry by pointer distance: slot 0, nil and slot 3 read as A.D. The list may hold only
// pointers made by Entry, because the subtraction is defined only within one array.
std::string Letters(const TQuorvelList& List) {
  std::string s;
  for (int32_t i = 0; i < List.Count(); ++i) {
    void* p = List.Get(i);
    s += p == nullptr ? '.' : static_cast<char>('A' + (static_cast<char*>(p) - gSlots));
  }
  return s;
}

TEST(QuorvelList, NewListHoldsNothing) {
  TQuorvelList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.List(), nullptr);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.Get(0), nullptr);
  // Records a failure if Sort calls the comparison at all, since an empty list has nothing to
  // compare.
  list.Sort([](void*, void*) -> int {
    ADD_FAILURE() << "compared on an empty list";
    return 0;
  });
  list.Pack();
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(QuorvelList, CapacityGrowsBySixteenThenByAQuarter) {
  // Capacity rises by 16 up to 64, then by a quarter rounded down: 64 + 16 = 80, 80 + 20 = 100,
  // 100 + 25 = 125, 125 + 31 = 156. Many rows sit one entry past a full list, where the next
  // growth shows.
  const struct {
    int Adds;
    int32_t Capacity;
  } rows[] = {{1, 16},  {16, 16}, {17, 32},  {33, 48},   {49, 64},
              {64, 64}, {65, 80}, {81, 100}, {101, 125}, {126, 156}};
  TQuorvelList list;
  int added = 0;
  // The same list keeps growing from row to row, so each row adds only the entries still missing.
  // Add answers the new entry's index, which equals the number added before it.
  for (const auto& row : rows) {
    while (added < row.Adds) EXPECT_EQ(list.Add(Entry('A')), added++);
    EXPECT_EQ(list.Capacity(), row.Capacity) << "after " << row.Adds << " adds";
  }
}

// One operation on the list ABCD (or the row's own start), its result and the list after it.
struct TOpRow {
  const char* Name;
  std::string Start;
  // Returns int so that one table can hold both kinds of answer, an index or -1, and 1 or 0 for
  // done or refused. The Put and Pack rows supply their 1 through a comma, so only the list
  // afterwards tells what they did.
  std::function<int(TQuorvelList&)> Op;
  int Result;
  std::string After;
};

TEST(QuorvelList, IndexOperationsTable) {
  // Move counts its target in the list without the moved entry: taking A out of ABCD leaves BCD,
  // and index 3 then puts it at the end, BCDA. That is why Count is a valid place for Insert but
  // not for Move. Moving a nil entry, or an entry to its own place, answers 0 and changes nothing,
  // and Put at Count is ignored.
  const TOpRow rows[] = {
      {"Insert at Count appends", "ABCD", [](auto& l) { return l.Insert(4, Entry('X')); }, 1,
       "ABCDX"},
      {"Insert at 0", "ABCD", [](auto& l) { return l.Insert(0, Entry('X')); }, 1, "XABCD"},
      {"Insert in the middle", "ABCD", [](auto& l) { return l.Insert(2, Entry('X')); }, 1, "ABXCD"},
      {"Insert past Count", "ABCD", [](auto& l) { return l.Insert(5, Entry('X')); }, 0, "ABCD"},
      {"Insert at -1", "ABCD", [](auto& l) { return l.Insert(-1, Entry('X')); }, 0, "ABCD"},
      {"Delete the last", "ABCD", [](auto& l) { return l.Delete(3); }, 1, "ABC"},
      {"Delete the first", "ABCD", [](auto& l) { return l.Delete(0); }, 1, "BCD"},
      {"Delete at Count", "ABCD", [](auto& l) { return l.Delete(4); }, 0, "ABCD"},
      {"Delete at -1", "ABCD", [](auto& l) { return l.Delete(-1); }, 0, "ABCD"},
      {"Remove takes the first of two", "ABAB", [](auto& l) { return l.Remove(Entry('B')); }, 1,
       "AAB"},
      {"Remove of an absent entry", "ABCD", [](auto& l) { return l.Remove(Entry('X')); }, -1,
       "ABCD"},
      {"IndexOf finds the lowest", "BABA", [](auto& l) { return l.IndexOf(Entry('A')); }, 1,
       "BABA"},
      {"IndexOf of nil", "AB.B", [](auto& l) { return l.IndexOf(nullptr); }, 2, "AB.B"},
      {"Put inside", "ABCD", [](auto& l) { return l.Put(1, Entry('X')), 1; }, 1, "AXCD"},
      {"Put at Count", "ABCD", [](auto& l) { return l.Put(4, Entry('X')), 1; }, 1, "ABCD"},
      {"Exchange with itself", "ABCD", [](auto& l) { return l.Exchange(1, 1); }, 1, "ABCD"},
      {"Exchange the ends", "ABCD", [](auto& l) { return l.Exchange(0, 3); }, 1, "DBCA"},
      {"Exchange past the end", "ABCD", [](auto& l) { return l.Exchange(0, 4); }, 0, "ABCD"},
      {"Exchange at -1", "ABCD", [](auto& l) { return l.Exchange(-1, 0); }, 0, "ABCD"},
      {"Move first to last", "ABCD", [](auto& l) { return l.Move(0, 3); }, 1, "BCDA"},
      {"Move last to first", "ABCD", [](auto& l) { return l.Move(3, 0); }, 1, "DABC"},
      {"Move to the neighbour", "ABCD", [](auto& l) { return l.Move(1, 2); }, 1, "ACBD"},
      {"Move to Count", "ABCD", [](auto& l) { return l.Move(0, 4); }, 0, "ABCD"},
      {"Move to -1", "ABCD", [](auto& l) { return l.Move(0, -1); }, 0, "ABCD"},
      {"Move from -1", "ABCD", [](auto& l) { return l.Move(-1, 0); }, 0, "ABCD"},
      {"Move to the same place", "ABCD", [](auto& l) { return l.Move(2, 2); }, 0, "ABCD"},
      {"Move of a nil entry", "A.CD", [](auto& l) { return l.Move(1, 3); }, 0, "A.CD"},
      {"Pack keeps the order", ".A.B.", [](auto& l) { return l.Pack(), 1; }, 1, "AB"},
      {"Pack of nils only", "...", [](auto& l) { return l.Pack(), 1; }, 1, ""},
  };
  for (const auto& row : rows) {
    TQuorvelList list;
    Fill(list, row.Start);
    EXPECT_EQ(row.Op(list), row.Result) << row.Name;
    EXPECT_EQ(Letters(list), row.After) << row.Name;
    // Filling a new list already made room for 16, and neither removing entries nor Pack gives
    // that room back.
    EXPECT_EQ(list.Capacity(), 16) << row.Name << ": only growth changes the capacity";
  }
}

TEST(QuorvelList, FirstAndLast) {
  TQuorvelList list;
  Fill(list, "ABC");
  EXPECT_EQ(list.First(), Entry('A'));
  EXPECT_EQ(list.Last(), Entry('C'));
  // An index outside the list reads as null, which the caller cannot tell from a stored nil entry.
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
}

TEST(QuorvelList, SetCountAndSetCapacity) {
  TQuorvelList list;
  list.SetCount(3);
  EXPECT_EQ(Letters(list), "...");
  EXPECT_EQ(list.Capacity(), 3) << "growth by SetCount takes exactly the new count";

  Fill(list, "AB");  // ...AB
  // Dropping to 3 and returning to 5 stays within the same storage, so SetCount has to write nils
  // there or A and B would reappear.
  list.SetCount(3);
  list.SetCount(5);
  EXPECT_EQ(Letters(list), ".....") << "entries brought back are nil, not the former pointers";

  const int32_t capacity = list.Capacity();
  for (int32_t bad : {-1, Quorvellists::MaxListSize + 1}) {
    list.SetCount(bad);
    EXPECT_EQ(list.Count(), 5);
  }
  // A capacity of 4 is below the five entries and would cut one off, the present capacity changes
  // nothing, and the last value is over the limit.
  for (int32_t ignored : {4, capacity, Quorvellists::MaxListSize + 1}) {
    list.SetCapacity(ignored);
    EXPECT_EQ(list.Capacity(), capacity) << ignored;
  }
  list.SetCapacity(40);
  EXPECT_EQ(list.Capacity(), 40);
  EXPECT_EQ(Letters(list), ".....");

  // Clear gives the storage back as well, whereas deleting entries keeps it.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.List(), nullptr);

  list.SetCapacity(8);
  list.SetCapacity(0);
  EXPECT_EQ(list.List(), nullptr) << "capacity 0 on an empty list releases the storage";
}

// Made where pool blocks are taken, a list moves between a pool block and a heap block as its
// capacity crosses the pool's largest block (128 entries), and keeps its entries each time.
TEST(QuorvelList, EntriesSurviveMovesBetweenPoolAndHeapBlocks) {
  std::string expected;
  TQuorvelList list;
  {
    const host::TPooledBlocks pooled;
    // Taking a block shows whether this build has the pool; null means that heap blocks are
    // expected throughout.
    void* probe = host::TakePoolBlock(8);
    const bool pool = probe != nullptr;  // not in a build without the pool
    host::GivePoolBlock(probe, 8);
    // The steps cross the limit both ways: 128 to 129 leaves the pool, and 500 to 128 comes back
    // to it. The last step leaves room for exactly the 20 entries held.
    for (int32_t capacity : {16, 128, 129, 500, 128, 20}) {
      list.SetCapacity(capacity);
      // Filling stops at 20 entries, because SetCapacity ignores a value below the count and the
      // final 20 would then have no effect.
      while (list.Count() < std::min(capacity, 20)) {
        expected += static_cast<char>('A' + list.Count());
        Fill(list, expected.substr(expected.size() - 1));
      }
      EXPECT_EQ(Letters(list), expected) << capacity;
      EXPECT_EQ(host::IsPoolBlock(list.List()), pool && capacity <= 128) << capacity;
    }
  }
  list.SetCapacity(100);  // outside the scope: a heap block
  EXPECT_FALSE(host::IsPoolBlock(list.List()));
  EXPECT_EQ(Letters(list), expected);
}

// A list whose growth always declines, to reach the refusal of a full list.
class TFixedList : public TQuorvelList {
 protected:
  // With no growth here, Add, Insert and Expand cannot gain room; SetCapacity still can, as it
  // does not go through Grow.
  void Grow() override {}
};

TEST(QuorvelList, FullListThatCannotGrowRefusesEntries) {
  TFixedList list;
  EXPECT_EQ(list.Add(Entry('A')), -1);
  EXPECT_EQ(list.Count(), 0);
  list.SetCapacity(2);
  Fill(list, "AB");
  EXPECT_EQ(list.Add(Entry('C')), -1);
  EXPECT_FALSE(list.Insert(0, Entry('C')));
  EXPECT_EQ(list.Expand(), &list);
  EXPECT_EQ(Letters(list), "AB");
  EXPECT_TRUE(list.Move(0, 1)) << "moving needs no room";
  EXPECT_EQ(Letters(list), "BA");
}

TEST(QuorvelList, ErrorRaisesWithTheDataFormattedIn) {
  TQuorvelList list;
  EXPECT_THROW_MSG(list.Error("List index out of bounds (%d)", 7), Quorvellists::EListError,
                   "List index out of bounds (7)");
}

// The sign of the difference gives the order. The keys used here lie between 0 and 999999, so the
// subtraction cannot overflow; keys near both ends of the int range could.
int CompareKeys(void* A, void* B) {
  return *static_cast<int*>(A) - *static_cast<int*>(B);
}

TEST(QuorvelList, SortOrdersByTheComparison) {
  // The fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int size : {1, 2, 3, 10, 1000}) {
    for (int range : {3, 1000000}) {  // many duplicates, then almost none
      // Sized once, because the list stores the addresses of these elements and a reallocation
      // would leave them dangling.
      std::vector<int> keys(static_cast<size_t>(size));
      for (int& k : keys) k = static_cast<int>(random() % static_cast<unsigned>(range));
      TQuorvelList list;
      for (int& k : keys) list.Add(&k);
      list.Sort(CompareKeys);
      // The values are copied out before keys is sorted. The list points into keys, so sorting
      // that vector first would change what the entries point at.
      std::vector<int> sorted;
      for (int i = 0; i < list.Count(); ++i) sorted.push_back(*static_cast<int*>(list.Get(i)));
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(sorted, keys) << size << " entries in " << range;
    }
  }
}

TEST(QuorvelList, SortOfOneEntryComparesItWithItself) {
  // Static, because a lambda passed as a plain function pointer cannot capture locals. The count
  // is reset below since statics keep their values if the test is repeated in one process.
  static void* seen[2];
  static int calls;
  calls = 0;
  TQuorvelList list;
  list.Add(Entry('A'));
  list.Sort([](void* a, void* b) {
    if (calls < 2) seen[0] = a, seen[1] = b;
    ++calls;
    return 0;
  });
  EXPECT_GE(calls, 1);
  EXPECT_EQ(seen[0], Entry('A'));
  EXPECT_EQ(seen[1], Entry('A'));
}

// At namespace scope so that the comparison without captures can reach it.
std::mt19937 gCoinFlips(11);

// A comparison that contradicts itself can drive a partition scan past either end of the array. No
// order can be expected here, so the test asks only that each of the 26 letters is still there
// once.
TEST(QuorvelList, SortWithAnInconsistentComparisonStaysInsideTheList) {
  const Quorvellists::TListSortCompare inconsistent[] = {
      [](void*, void*) { return -1; },  // every entry before the pivot, the pivot included
      [](void*, void*) { return 1; },   // every entry after it
      [](void*, void*) { return static_cast<int>(gCoinFlips() % 3) - 1; },
  };
  for (auto compare : inconsistent) {
    TQuorvelList list;
    Fill(list, "QWERTYUIOPASDFGHJKLZXCVBNM");
    list.Sort(compare);
    std::string after = Letters(list);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") << "the entries are only permuted";
  }
}

TEST(QuorvelList, MoveBytesMatchesACopyThroughABuffer) {
  for (int32_t count = 0; count <= 7; ++count) {
    // Shifts in both directions make source and target overlap for the longer counts. The bytes
    // touched run from 5 to 19, which stays inside the 24.
    for (int shift : {-1, 1, -3, 5}) {
      unsigned char buffer[24];
      for (int i = 0; i < 24; ++i) buffer[i] = static_cast<unsigned char>(i + 1);
      unsigned char expected[24];
      std::memcpy(expected, buffer, sizeof buffer);
      const int from = 8;
      // Going through a separate copy keeps the expected result right when the ranges overlap,
      // which a direct memcpy would not.
      unsigned char copy[8];
      std::memcpy(copy, buffer + from, static_cast<size_t>(count));
      std::memcpy(expected + from + shift, copy, static_cast<size_t>(count));

      // The source comes first and the target second, the reverse of memcpy. Comparing the whole
      // buffer afterwards also catches bytes written outside the target.
      Quorvellists::MoveBytes(buffer + from, buffer + from + shift, count);
      EXPECT_EQ(0, std::memcmp(buffer, expected, sizeof buffer))
          << count << " bytes shifted by " << shift;
    }
  }
  unsigned char bytes[4] = {1, 2, 3, 4};
  Quorvellists::MoveBytes(bytes, bytes + 1, -2);
  Quorvellists::MoveBytes(bytes, bytes, 4);
  EXPECT_EQ(bytes[1], 2) << "a negative count copies nothing";
}

}  // namespace
