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

using quorvel_fuzz::TFuzzInput;
using Quorvellists::MaxListSize;
using Quorvellists::TQuorvelList;

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"list disagrees with its model"};

struct TModel {
  std::vector<void*> Items;
  int32_t Capacity = 0;

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  bool Inside(int32_t Index) const { return Index >= 0 && Index < Count(); }
  void SetCapacity(int32_t NewCapacity) {
    if (NewCapacity < Count() || NewCapacity > MaxListSize) return;
    Capacity = NewCapacity;
  }
  void Grow() { SetCapacity(Capacity + (Capacity > 64 ? Capacity / 4 : 16)); }
  bool EnsureRoom() {
    if (Count() == Capacity) Grow();
    return Count() < Capacity;
  }
};

void* Item(TFuzzInput& In) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(In.Byte() & 0x1F));
}

int32_t Index(TFuzzInput& In, const TModel& M) {
  static constexpr int32_t kExtremes[] = {INT32_MIN,       -2,       -1, MaxListSize,
                                          MaxListSize + 1, INT32_MAX};
  const uint8_t b = In.Byte();
  switch (b >> 6) {
    case 0:
      return b & 0x3F;
    case 1:
      return M.Count() - 1 - (b & 0x3F);
    case 2:
      return M.Count() + (b & 0x07) - 4;
    default:
      return kExtremes[(b & 0x3F) % std::size(kExtremes)];
  }
}

/// A size for SetCapacity or SetCount: small, near the count or capacity, or out of range. Never
/// a huge valid size, which would be a fair allocation of gigabytes, not a fault.
int32_t Size(TFuzzInput& In, const TModel& M) {
  static constexpr int32_t kRefused[] = {INT32_MIN, -1, MaxListSize + 1, INT32_MAX};
  const uint8_t b = In.Byte();
  switch (b >> 6) {
    case 0:
      return b & 0x3F;
    case 1:
      return M.Count() + (b & 0x0F) - 8;
    case 2:
      return M.Capacity + (b & 0x0F) - 8;
    default:
      return kRefused[(b & 0x3F) % std::size(kRefused)];
  }
}

int CompareByValue(void* A, void* B) {
  const auto a = reinterpret_cast<uintptr_t>(A);
  const auto b = reinterpret_cast<uintptr_t>(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The answers of an inconsistent comparison come from the input; a plain function pointer has
// no context, so the cursor lives here for the duration of one Sort.
// Once the input runs out every pair is equal, so that an answer of the fuzzer's costs at most
// one byte and a sort stays near n log n comparisons.
TFuzzInput* gAnswers = nullptr;
int CompareByInput(void*, void*) {
  return gAnswers->Empty() ? 0 : static_cast<int>(gAnswers->Byte() % 3) - 1;
}

void Agree(const TQuorvelList& L, const TModel& M) {
  kTarget.Check(L.Count() == M.Count(), "Count");
  kTarget.Check(L.Capacity() == M.Capacity, "Capacity");
  kTarget.Check((L.List() == nullptr) == (L.Capacity() == 0),
                "storage exists exactly when Capacity > 0");
  for (int32_t i = 0; i < M.Count(); ++i) kTarget.Check(L.Get(i) == M.Items[i], "entry");
}

void MoveBytes(TFuzzInput& In) {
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

void Step(TFuzzInput& In, TQuorvelList& L, TModel& M) {
  // Growth by a quarter compounds; a list past 1024 slots starts again, so that
  // comparing the whole list after every step stays cheap.
  if (M.Capacity > 1024) {
    L.Clear();
    M = TModel();
  }
  switch (In.Byte() % 19) {
    case 0: {
      void* p = Item(In);
      const int32_t expected = M.EnsureRoom() ? M.Count() : -1;
      if (expected >= 0) M.Items.push_back(p);
      kTarget.Check(L.Add(p) == expected, "Add result");
      break;
    }
    case 1: {  // many appends, to reach the growth above 64 slots quickly
      const int n = In.Byte();
      for (int k = 0; k < n; ++k) {
        void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(k & 0x1F));
        M.EnsureRoom();
        M.Items.push_back(p);
        kTarget.Check(L.Add(p) == M.Count() - 1, "Add result");
      }
      break;
    }
    case 2: {
      const int32_t i = Index(In, M);
      void* p = Item(In);
      const bool ok = i >= 0 && i <= M.Count() && M.EnsureRoom();
      if (ok) M.Items.insert(M.Items.begin() + i, p);
      kTarget.Check(L.Insert(i, p) == ok, "Insert result");
      break;
    }
    case 3: {
      const int32_t i = Index(In, M);
      const bool ok = M.Inside(i);
      if (ok) M.Items.erase(M.Items.begin() + i);
      kTarget.Check(L.Delete(i) == ok, "Delete result");
      break;
    }
    case 4: {
      void* p = Item(In);
      const auto at = std::find(M.Items.begin(), M.Items.end(), p);
      const int32_t expected =
          at == M.Items.end() ? -1 : static_cast<int32_t>(at - M.Items.begin());
      if (expected >= 0) M.Items.erase(at);
      kTarget.Check(L.Remove(p) == expected, "Remove result");
      break;
    }
    case 5: {
      const int32_t i = Index(In, M);
      kTarget.Check(L.Get(i) == (M.Inside(i) ? M.Items[i] : nullptr), "Get");
      break;
    }
    case 6: {
      const int32_t i = Index(In, M);
      void* p = Item(In);
      if (M.Inside(i)) M.Items[i] = p;
      L.Put(i, p);
      break;
    }
    case 7:
      kTarget.Check(L.First() == (M.Count() > 0 ? M.Items.front() : nullptr), "First");
      kTarget.Check(L.Last() == (M.Count() > 0 ? M.Items.back() : nullptr), "Last");
      break;
    case 8: {
      void* p = Item(In);
      const auto at = std::find(M.Items.begin(), M.Items.end(), p);
      kTarget.Check(L.IndexOf(p) == (at == M.Items.end() ? -1 : at - M.Items.begin()), "IndexOf");
      break;
    }
    case 9: {
      const int32_t i = Index(In, M);
      const int32_t j = Index(In, M);
      const bool ok = M.Inside(i) && M.Inside(j);
      if (ok) std::swap(M.Items[i], M.Items[j]);
      kTarget.Check(L.Exchange(i, j) == ok, "Exchange result");
      break;
    }
    case 10: {
      const int32_t from = Index(In, M);
      const int32_t to = Index(In, M);
      const bool ok = from != to && M.Inside(from) && M.Items[from] != nullptr && M.Inside(to);
      if (ok) {
        void* p = M.Items[from];
        M.Items.erase(M.Items.begin() + from);
        M.Items.insert(M.Items.begin() + to, p);
      }
      kTarget.Check(L.Move(from, to) == ok, "Move result");
      break;
    }
    case 11:
      if (M.Count() == M.Capacity) M.Grow();
      kTarget.Check(L.Expand() == &L, "Expand returns the list");
      break;
    case 12: {
      const int32_t n = Size(In, M);
      M.SetCapacity(n);
      L.SetCapacity(n);
      break;
    }
    case 13: {
      const int32_t n = Size(In, M);
      if (n >= 0 && n <= MaxListSize) {
        if (n > M.Capacity) M.Capacity = n;
        M.Items.resize(static_cast<size_t>(n), nullptr);
      }
      L.SetCount(n);
      break;
    }
    case 14:
      M.Items.clear();
      M.Capacity = 0;
      L.Clear();
      break;
    case 15:
      std::erase(M.Items, nullptr);
      L.Pack();
      break;
    case 16:
      std::sort(M.Items.begin(), M.Items.end(),
                [](void* a, void* b) { return CompareByValue(a, b) < 0; });
      L.Sort(CompareByValue);
      break;
    case 17: {
      // An inconsistent comparison may give any order, but no entry may be lost, duplicated or
      // read from outside the list.
      gAnswers = &In;
      L.Sort(CompareByInput);
      gAnswers = nullptr;
      std::vector<void*> sorted(L.List(), L.List() + L.Count());
      std::vector<void*> expected = M.Items;
      std::sort(sorted.begin(), sorted.end());
      std::sort(expected.begin(), expected.end());
      kTarget.Check(sorted == expected, "Sort keeps the entries");
      M.Items.assign(L.List(), L.List() + L.Count());
      break;
    }
    default:
      MoveBytes(In);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  TQuorvelList list;
  TModel model;
  while (!in.Empty()) {
    Step(in, list, model);
    Agree(list, model);
  }
  return 0;
}
