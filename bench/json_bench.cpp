//===- bench/json_bench.cpp - The JSON form beside the binary tree stream -===//
//
// A tree of 1,000,001 TSampleNode nodes (a root, 1,000 children of 1,000 children each) is
// saved and loaded four ways: binary save (WriteCollectionToStream), binary load
// (ReadCollectionFromStream into an empty root), JSON save (the binary save, then the stream's
// JSON form) and JSON load (the JSON form's stream, then the binary load). Counters: ns per
// node and bytes per node of the output, so that the JSON figures stand beside the binary ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Treecoll.h"
#include "tools/treecoll/SampleNode.h"

namespace {

using Treecoll::TTreeCollection;

constexpr int kFanout = 1000;
constexpr double kNodes = 1.0 + kFanout + double(kFanout) * kFanout;

TSampleNode& Tree() {
  static std::unique_ptr<TSampleNode> root = [] {
    host::RegisterClass(TSampleNode::StaticClass());
    auto r = std::make_unique<TSampleNode>(nullptr);
    r->SetCaption("root");
    for (int i = 0; i < kFanout; ++i) {
      auto* mid = static_cast<TSampleNode*>(r->Add("node " + std::to_string(i), "TSampleNode"));
      mid->SetWeight(i);
      for (int j = 0; j < kFanout; ++j) {
        auto* leaf =
            static_cast<TSampleNode*>(mid->Add("leaf " + std::to_string(j), "TSampleNode"));
        leaf->SetWeight(j);
      }
    }
    return r;
  }();
  return *root;
}

std::string Save(TTreeCollection& Root) {
  host::TMemoryStream s;
  Treecoll::WriteCollectionToStream(&Root, &s);
  return s.DataString();
}

void Load(const std::string& Stream) {
  TSampleNode root(nullptr);
  host::TMemoryStream s;
  s.WriteBuffer(Stream.data(), static_cast<int64_t>(Stream.size()));
  s.SetPosition(0);
  Treecoll::ReadCollectionFromStream(&root, &s);
}

// Runs `Step` once per iteration and reports its ns per node and the output's bytes per node.
template <class F>
void Measure(benchmark::State& State, F&& Step) {
  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  size_t bytes = 0;
  for (auto _ : State) {
    const auto start = Clock::now();
    bytes = Step();
    spent += Clock::now() - start;
  }
  const double ns = std::chrono::duration<double, std::nano>(spent).count();
  State.counters["ns_per_node"] = ns / static_cast<double>(State.iterations()) / kNodes;
  State.counters["bytes_per_node"] = static_cast<double>(bytes) / kNodes;
}

void BM_BinarySave(benchmark::State& State) {
  Measure(State, [] { return Save(Tree()).size(); });
}

void BM_BinaryLoad(benchmark::State& State) {
  const std::string stream = Save(Tree());
  Measure(State, [&] {
    Load(stream);
    return stream.size();
  });
}

// The JSON figures include the binary step each needs: a tree is saved as its stream first.
void BM_JsonSave(benchmark::State& State) {
  Measure(State, [] { return Treecoll::TreeStreamToJson(Save(Tree())).size(); });
}

void BM_JsonLoad(benchmark::State& State) {
  const std::string json = Treecoll::TreeStreamToJson(Save(Tree()));
  Measure(State, [&] {
    Load(Treecoll::JsonToTreeStream(json));
    return json.size();
  });
}

BENCHMARK(BM_BinarySave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BinaryLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JsonSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JsonLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
