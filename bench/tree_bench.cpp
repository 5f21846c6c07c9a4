//===- bench/tree_bench.cpp - Building, walking, looking up and sorting large trees -===//
//
// Counters: time/node is the time of one iteration divided by the nodes it touched; bytes/node
// is the memory in use after building, less that before, divided by the nodes built: the pool's
// blocks (nodes and small child arrays made by `_Add` and `SetCount`) and the heap's (with its
// chunk overhead).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "MemoryInUse.h"
#include "Treecoll.h"
#include "host/classes/Batch.h"

namespace {

using Treecoll::TTreeCollection;

// A root with `Width` children of `Width` children each; captions of two letters.
std::unique_ptr<TTreeCollection> BuildWide(int Width) {
  auto root = std::make_unique<TTreeCollection>(nullptr);
  std::mt19937 random(1);
  auto caption = [&random] {
    return std::string{static_cast<char>('a' + random() % 26),
                       static_cast<char>('a' + random() % 26)};
  };
  host::InBatch(*root, [&] {
    root->SetCount(Width);
    for (int i = 0; i < Width; ++i) {
      TTreeCollection* child = root->GetItem(i);
      child->SetCaption(caption());
      host::InBatch(*child, [&] {
        child->SetCount(Width);
        for (int j = 0; j < Width; ++j) child->GetItem(j)->SetCaption(caption());
      });
    }
  });
  return root;
}

std::unique_ptr<TTreeCollection> BuildChain(int Length) {
  auto root = std::make_unique<TTreeCollection>(nullptr);
  TTreeCollection* node = root.get();
  for (int i = 0; i < Length; ++i) {
    node = node->_Add();
    node->SetCaption("c");
  }
  return root;
}

void PerNode(benchmark::State& State, double Nodes) {
  // Inverting a rate of nodes per second gives seconds per node, shown with an SI prefix.
  State.counters["time/node"] = benchmark::Counter(
      Nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class MakeTree>
void BuildAndDestroy(benchmark::State& State, MakeTree Build, double Nodes) {
  double bytes = 0;
  for (auto _ : State) {
    const double before = quorvelbench::MemoryInUse();
    auto root = Build();
    bytes = (quorvelbench::MemoryInUse() - before) / Nodes;
    root.reset();
  }
  PerNode(State, Nodes);
  State.counters["bytes/node"] = bytes;
}

void BM_BuildDestroyWide1000x1000(benchmark::State& State) {
  BuildAndDestroy(
      State, [] { return BuildWide(1000); }, 1001001);
}
BENCHMARK(BM_BuildDestroyWide1000x1000)->Unit(benchmark::kMillisecond);

void BM_BuildDestroyChain1M(benchmark::State& State) {
  BuildAndDestroy(
      State, [] { return BuildChain(1000000); }, 1000001);
}
BENCHMARK(BM_BuildDestroyChain1M)->Unit(benchmark::kMillisecond);

// Walks every node of the wide tree in tree order, from its root forward or from its last node
// back; `Step` is a template argument, so that the walk calls it directly.
template <const TTreeCollection* (TTreeCollection::*Step)() const noexcept>
void WalkWide(benchmark::State& State, bool FromLast) {
  auto root = BuildWide(1000);
  const TTreeCollection* first = FromLast ? root->GetLastChild()->GetLastChild() : root.get();
  for (auto _ : State) {
    int64_t visited = 0;
    for (const TTreeCollection* n = first; n != nullptr; n = (n->*Step)()) ++visited;
    benchmark::DoNotOptimize(visited);
  }
  PerNode(State, 1001001);
}

void BM_GetNextWalk1000x1000(benchmark::State& State) {
  WalkWide<&TTreeCollection::GetNext>(State, false);
}
BENCHMARK(BM_GetNextWalk1000x1000)->Unit(benchmark::kMillisecond);

void BM_GetPrevWalk1000x1000(benchmark::State& State) {
  WalkWide<&TTreeCollection::GetPrev>(State, true);
}
BENCHMARK(BM_GetPrevWalk1000x1000)->Unit(benchmark::kMillisecond);

void BM_GetItemOnPathOfLastNode1000x1000(benchmark::State& State) {
  auto root = BuildWide(1000);
  TTreeCollection* last = root->GetLastChild()->GetLastChild();
  last->SetCaption("the last one");
  const std::string path = last->GetPath();
  for (auto _ : State) {
    TTreeCollection* found = root->GetItemOnPath(path);
    if (found != last) State.SkipWithError("wrong node found");
  }
  PerNode(State, 1001001);
}
BENCHMARK(BM_GetItemOnPathOfLastNode1000x1000)->Unit(benchmark::kMillisecond);

void BM_AlphaSortRecursive1000x1000(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto root = BuildWide(1000);
    State.ResumeTiming();
    root->AlphaSort(true);
    State.PauseTiming();
    root.reset();
    State.ResumeTiming();
  }
  PerNode(State, 1001001);
}
BENCHMARK(BM_AlphaSortRecursive1000x1000)->Unit(benchmark::kMillisecond);

void BM_AlphaSortRecursiveChain1M(benchmark::State& State) {
  auto root = BuildChain(1000000);
  for (auto _ : State) root->AlphaSort(true);
  PerNode(State, 1000001);
}
BENCHMARK(BM_AlphaSortRecursiveChain1M)->Unit(benchmark::kMillisecond);

}  // namespace
