//===- bench/stream_bench.cpp - Saving and loading trees, side by side with cereal -===//
//
// Three trees of TSampleNode (1,000 x 1,000; a deterministic random tree of 1,000,000 nodes
// with fan-out 1 to 8; a chain of 100,000) are saved with WriteCollectionToStream into a
// memory stream and loaded with ReadCollectionFromStream into an empty root. The same shapes,
// as a plain struct {caption, weight, children}, go through cereal's binary archive in the
// same iteration. Counters: ns and bytes per node of each, and the ratios ours / cereal.
// cereal recurses per level, so its work runs on a thread with a large stack.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Treecoll.h"
#include "examples/SampleNode.h"

namespace {

using Clock = std::chrono::steady_clock;
using Treecoll::TTreeCollection;

struct PlainNode {
  std::string caption;
  int32_t weight = 0;
  std::vector<PlainNode> children;

  template <class Archive>
  void serialize(Archive& ar) {
    ar(caption, weight, children);
  }
};

enum class Shape { Wide, Random, Chain };

// Builds the shape twice, as TSampleNode and as PlainNode, with the same captions and weights.
// Returns the node count.
int64_t Build(Shape S, TSampleNode& Root, PlainNode& Plain) {
  int64_t count = 1;
  Root.SetCaption("root");
  Plain.caption = "root";
  auto add = [&](TTreeCollection* parent, PlainNode& plainParent, int32_t i) {
    auto* node = static_cast<TSampleNode*>(
        Treecoll::TTreeCollectionClass(TSampleNode::StaticClass()).Create(parent));
    node->SetCaption("node " + std::to_string(i % 1000));
    node->SetWeight(i);
    plainParent.children.push_back(PlainNode{node->GetCaption(), i, {}});
    ++count;
    return node;
  };
  switch (S) {
    case Shape::Wide:
      Plain.children.reserve(1000);
      for (int32_t i = 0; i < 1000; ++i) {
        TSampleNode* mid = add(&Root, Plain, i);
        PlainNode& plainMid = Plain.children.back();
        plainMid.children.reserve(1000);
        for (int32_t j = 0; j < 1000; ++j) add(mid, plainMid, j);
      }
      break;
    case Shape::Random: {
      // Breadth-first: each node in turn gets 1 to 8 children until 1,000,000 nodes exist.
      // A node's plain children are reserved at once, so the queued pointers stay valid.
      std::mt19937 rng(12345);
      std::uniform_int_distribution<int64_t> fanout(1, 8);
      std::vector<std::pair<TTreeCollection*, PlainNode*>> queue{{&Root, &Plain}};
      for (std::size_t q = 0; count < 1'000'000; ++q) {
        auto [node, plainNode] = queue[q];
        const int64_t f = std::min<int64_t>(fanout(rng), 1'000'000 - count);
        plainNode->children.reserve(static_cast<std::size_t>(f));
        for (int64_t k = 0; k < f; ++k) {
          TSampleNode* child = add(node, *plainNode, static_cast<int32_t>(count));
          queue.emplace_back(child, &plainNode->children.back());
        }
      }
      break;
    }
    case Shape::Chain: {
      TTreeCollection* tip = &Root;
      PlainNode* plainTip = &Plain;
      for (int32_t i = 0; i < 100'000; ++i) {
        tip = add(tip, *plainTip, i);
        plainTip = &plainTip->children.back();
      }
      break;
    }
  }
  return count;
}

// Runs `Work` on a thread with a 1 GiB stack, for cereal's recursion.
void OnLargeStack(const std::function<void()>& Work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{1} << 30);
  pthread_t thread;
  auto* work = new std::function<void()>(Work);
  pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        std::unique_ptr<std::function<void()>> w(static_cast<std::function<void()>*>(arg));
        (*w)();
        return nullptr;
      },
      work);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

double Seconds(Clock::duration D) {
  return std::chrono::duration<double>(D).count();
}

void BM_StreamVersusCereal(benchmark::State& State, Shape S) {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TSampleNode::StaticClass());
  auto root = std::make_unique<TSampleNode>(nullptr);
  auto plain = std::make_unique<PlainNode>();
  int64_t nodes = 0;
  OnLargeStack([&] { nodes = Build(S, *root, *plain); });

  double oursSave = 0, oursLoad = 0, cerealSave = 0, cerealLoad = 0;
  double oursFirstLoad = -1, cerealFirstLoad = -1;
  int64_t oursBytes = 0, cerealBytes = 0;
  for (auto _ : State) {
    {
      host::TMemoryStream stream;
      auto t0 = Clock::now();
      Treecoll::WriteCollectionToStream(root.get(), &stream);
      auto t1 = Clock::now();
      stream.SetPosition(0);
      auto loaded = std::make_unique<TSampleNode>(nullptr);
      auto t2 = Clock::now();
      Treecoll::ReadCollectionFromStream(loaded.get(), &stream);
      auto t3 = Clock::now();
      oursSave += Seconds(t1 - t0);
      oursLoad += Seconds(t3 - t2);
      if (oursFirstLoad < 0) oursFirstLoad = Seconds(t3 - t2);
      oursBytes = stream.GetSize();
      State.PauseTiming();
      loaded.reset();
      State.ResumeTiming();
    }
    OnLargeStack([&] {
      std::string bytes;
      {
        std::ostringstream out;
        auto t0 = Clock::now();
        {
          cereal::BinaryOutputArchive archive(out);
          archive(*plain);
        }
        bytes = std::move(out).str();
        auto t1 = Clock::now();
        cerealSave += Seconds(t1 - t0);
      }
      cerealBytes = static_cast<int64_t>(bytes.size());
      PlainNode loaded;
      std::istringstream in(std::move(bytes));
      auto t2 = Clock::now();
      {
        cereal::BinaryInputArchive archive(in);
        archive(loaded);
      }
      auto t3 = Clock::now();
      cerealLoad += Seconds(t3 - t2);
      if (cerealFirstLoad < 0) cerealFirstLoad = Seconds(t3 - t2);
    });
  }
  const double runs = static_cast<double>(State.iterations()) * static_cast<double>(nodes);
  State.counters["save_ns_per_node"] = oursSave * 1e9 / runs;
  State.counters["load_ns_per_node"] = oursLoad * 1e9 / runs;
  State.counters["cereal_save_ns"] = cerealSave * 1e9 / runs;
  State.counters["cereal_load_ns"] = cerealLoad * 1e9 / runs;
  State.counters["first_load_ns"] = oursFirstLoad * 1e9 / static_cast<double>(nodes);
  State.counters["cereal_first_load_ns"] = cerealFirstLoad * 1e9 / static_cast<double>(nodes);
  State.counters["save_ratio"] = oursSave / cerealSave;
  State.counters["load_ratio"] = oursLoad / cerealLoad;
  State.counters["bytes_per_node"] = static_cast<double>(oursBytes) / static_cast<double>(nodes);
  State.counters["cereal_bytes"] = static_cast<double>(cerealBytes) / static_cast<double>(nodes);
  State.counters["nodes"] = static_cast<double>(nodes);
  OnLargeStack([&] { plain.reset(); });
}

BENCHMARK_CAPTURE(BM_StreamVersusCereal, wide_1000x1000, Shape::Wide)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_StreamVersusCereal, random_1000000, Shape::Random)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_StreamVersusCereal, chain_100000, Shape::Chain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
