//===- fuzz/quorvel_list.cpp - TQuorvelList driven by the input, against a model -===//
//
// Each input is a program of list operations. Every operation runs on a `TQuorvelList` and on a
// model (a vector and the capacity the growth rule gives); after each one the count, the
// capacity and every entry must agree, and so must every result. Indexes and sizes are drawn
// mostly near the list's ends, where the faults live, and sometimes from the extreme values.
// Entries are small integers cast to pointers (0 is nil); the list never dereferences them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzChecks.h"
#include "FuzzInput.h"
#include "Quorvellists.h"

using quorvel_fuzz::FuzzInput;
using Quorvellists::MaxListSize;
using Quorvellists::TQuorvelList;

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"list disagrees with its model"};

struct Model {
  std::vector<void*> items;
  int32_t capacity = 0;

  int32_t count() const { return static_cast<int32_t>(items.size()); }
  bool inside(int32_t Index) const { return Index >= 0 && Index < count(); }
  void setCapacity(int32_t NewCapacity) {
    if (NewCapacity < count() || NewCapacity > MaxListSize) return;
    capacity = NewCapacity;
  }
  void grow() { setCapacity(capacity + (capacity > 64 ? capacity / 4 : 16)); }
  bool ensureRoom() {
    if (count() == capacity) grow();
    return count() < capacity;
  }
};

void* item(FuzzInput& In) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(In.Byte() & 0x1F));
}

int32_t index(FuzzInput& In, const Model& M) {
  static constexpr int32_t extremes[] = {INT32_MIN,       -2,       -1, MaxListSize,
                                         MaxListSize + 1, INT32_MAX};
  const uint8_t b = In.Byte();
  switch (b >> 6) {
    case 0:
      return b & 0x3F;
    case 1:
      return M.count() - 1 - (b & 0x3F);
    case 2:
      return M.count() + (b & 0x07) - 4;
    default:
      return extremes[(b & 0x3F) % std::size(extremes)];
  }
}

/// A size for SetCapacity or SetCount: small, near the count or capacity, or out of range. Never
/// a huge valid size, which would be a fair allocation of gigabytes, not a fault.
int32_t size(FuzzInput& In, const Model& M) {
  static constexpr int32_t refused[] = {INT32_MIN, -1, MaxListSize + 1, INT32_MAX};
  const uint8_t b = In.Byte();
  switch (b >> 6) {
    case 0:
      return b & 0x3F;
    case 1:
      return M.count() + (b & 0x0F) - 8;
    case 2:
      return M.capacity + (b & 0x0F) - 8;
    default:
      return refused[(b & 0x3F) % std::size(refused)];
  }
}

int compareByValue(void* A, void* B) {
  const auto a = reinterpret_cast<uintptr_t>(A);
  const auto b = reinterpret_cast<uintptr_t>(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The answers of an inconsistent comparison come from the input; a plain function pointer has
// no context, so the cursor lives here for the duration of one Sort.
// Once the input runs out every pair is equal, so that an answer of the fuzzer's costs at most
// one byte and a sort stays near n log n comparisons.
FuzzInput* gAnswers = nullptr;
int compareByInput(void*, void*) {
  return gAnswers->Empty() ? 0 : static_cast<int>(gAnswers->Byte() % 3) - 1;
}

void agree(const TQuorvelList& L, const Model& M) {
  kTarget.Check(L.Count() == M.count(), "Count");
  kTarget.Check(L.Capacity() == M.capacity, "Capacity");
  kTarget.Check((L.List() == nullptr) == (L.Capacity() == 0),
                "storage exists exactly when Capacity > 0");
  for (int32_t i = 0; i < M.count(); ++i) kTarget.Check(L.Get(i) == M.items[i], "entry");
}

void moveBytes(FuzzInput& In) {
  uint8_t buffer[64];
  for (auto& b : buffer) b = In.Byte();
  uint8_t expected[64];
  std::memcpy(expected, buffer, sizeof buffer);
  const int src = In.Byte() % 32;
  const int dst = In.Byte() % 32;
  const int count = static_cast<int8_t>(In.Byte()) % 33;  // negative counts copy nothing
  if (count > 0) std::memmove(expected + dst, expected + src, static_cast<size_t>(count));
  Quorvellists::MoveBytes(buffer + src, buffer + dst, count);
  kTarget.Check(std::memcmp(buffer, expected, sizeof buffer) == 0, "MoveBytes");
}

void step(FuzzInput& In, TQuorvelList& L, Model& M) {
  // Growth by a quarter compounds; a list past 1024 slots starts again, so that
  // comparing the whole list after every step stays cheap.
  if (M.capacity > 1024) {
    L.Clear();
    M = Model();
  }
  switch (In.Byte() % 19) {
    case 0: {
      void* p = item(In);
      const int32_t expected = M.ensureRoom() ? M.count() : -1;
      if (expected >= 0) M.items.push_back(p);
      kTarget.Check(L.Add(p) == expected, "Add result");
      break;
    }
    case 1: {  // many appends, to reach the growth above 64 slots quickly
      const int n = In.Byte();
      for (int k = 0; k < n; ++k) {
        void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(k & 0x1F));
        M.ensureRoom();
        M.items.push_back(p);
        kTarget.Check(L.Add(p) == M.count() - 1, "Add result");
      }
      break;
    }
    case 2: {
      const int32_t i = index(In, M);
      void* p = item(In);
      const bool ok = i >= 0 && i <= M.count() && M.ensureRoom();
      if (ok) M.items.insert(M.items.begin() + i, p);
      kTarget.Check(L.Insert(i, p) == ok, "Insert result");
      break;
    }
    case 3: {
      const int32_t i = index(In, M);
      const bool ok = M.inside(i);
      if (ok) M.items.erase(M.items.begin() + i);
      kTarget.Check(L.Delete(i) == ok, "Delete result");
      break;
    }
    case 4: {
      void* p = item(In);
      const auto at = std::find(M.items.begin(), M.items.end(), p);
      const int32_t expected =
          at == M.items.end() ? -1 : static_cast<int32_t>(at - M.items.begin());
      if (expected >= 0) M.items.erase(at);
      kTarget.Check(L.Remove(p) == expected, "Remove result");
      break;
    }
    case 5: {
      const int32_t i = index(In, M);
      kTarget.Check(L.Get(i) == (M.inside(i) ? M.items[i] : nullptr), "Get");
      break;
    }
    case 6: {
      const int32_t i = index(In, M);
      void* p = item(In);
      if (M.inside(i)) M.items[i] = p;
      L.Put(i, p);
      break;
    }
    case 7:
      kTarget.Check(L.First() == (M.count() > 0 ? M.items.front() : nullptr), "First");
      kTarget.Check(L.Last() == (M.count() > 0 ? M.items.back() : nullptr), "Last");
      break;
    case 8: {
      void* p = item(In);
      const auto at = std::find(M.items.begin(), M.items.end(), p);
      kTarget.Check(L.IndexOf(p) == (at == M.items.end() ? -1 : at - M.items.begin()), "IndexOf");
      break;
    }
    case 9: {
      const int32_t i = index(In, M);
      const int32_t j = index(In, M);
      const bool ok = M.inside(i) && M.inside(j);
      if (ok) std::swap(M.items[i], M.items[j]);
      kTarget.Check(L.Exchange(i, j) == ok, "Exchange result");
      break;
    }
    case 10: {
      const int32_t from = index(In, M);
      const int32_t to = index(In, M);
      const bool ok = from != to && M.inside(from) && M.items[from] != nullptr && M.inside(to);
      if (ok) {
        void* p = M.items[from];
        M.items.erase(M.items.begin() + from);
        M.items.insert(M.items.begin() + to, p);
      }
      kTarget.Check(L.Move(from, to) == ok, "Move result");
      break;
    }
    case 11:
      if (M.count() == M.capacity) M.grow();
      kTarget.Check(L.Expand() == &L, "Expand returns the list");
      break;
    case 12: {
      const int32_t n = size(In, M);
      M.setCapacity(n);
      L.SetCapacity(n);
      break;
    }
    case 13: {
      const int32_t n = size(In, M);
      if (n >= 0 && n <= MaxListSize) {
        if (n > M.capacity) M.capacity = n;
        M.items.resize(static_cast<size_t>(n), nullptr);
      }
      L.SetCount(n);
      break;
    }
    case 14:
      M.items.clear();
      M.capacity = 0;
      L.Clear();
      break;
    case 15:
      std::erase(M.items, nullptr);
      L.Pack();
      break;
    case 16:
      std::sort(M.items.begin(), M.items.end(),
                [](void* a, void* b) { return compareByValue(a, b) < 0; });
      L.Sort(compareByValue);
      break;
    case 17: {
      // An inconsistent comparison may give any order, but no entry may be lost, duplicated or
      // read from outside the list.
      gAnswers = &In;
      L.Sort(compareByInput);
      gAnswers = nullptr;
      std::vector<void*> sorted(L.List(), L.List() + L.Count());
      std::vector<void*> expected = M.items;
      std::sort(sorted.begin(), sorted.end());
      std::sort(expected.begin(), expected.end());
      kTarget.Check(sorted == expected, "Sort keeps the entries");
      M.items.assign(L.List(), L.List() + L.Count());
      break;
    }
    default:
      moveBytes(In);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzInput in(Data, Size);
  TQuorvelList list;
  Model model;
  while (!in.Empty()) {
    step(in, list, model);
    agree(list, model);
  }
  return 0;
}
