//===- bench/stream_bench.cpp - Saving and loading trees, side by side with cereal -===//
//
// Three trees of TSampleNode (1,000 x 1,000; a deterministic random tree of 1,000,000 nodes
// with fan-out 1 to 8; a chain of 100,000) are saved with WriteCollectionToStream into a
// memory stream and loaded with ReadCollectionFromStream into an empty root. The same shapes,
// as a plain struct {caption, weight, children}, go through cereal's binary archive in the
// same iteration. Counters: ns and bytes per node of each, and the ratios ours / cereal, over
// the rounds after a first one whose times are shown apart. cereal recurses per level, so its
// work runs on a thread with a large stack.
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

// The times of one save and one load, and the bytes saved.
struct TRound {
  double Save = 0;
  double Load = 0;
  int64_t Bytes = 0;
};

TRound OursRound(TSampleNode* Root) {
  TRound round;
  host::TMemoryStream stream;
  auto t0 = Clock::now();
  Treecoll::WriteCollectionToStream(Root, &stream);
  auto t1 = Clock::now();
  stream.SetPosition(0);
  auto loaded = std::make_unique<TSampleNode>(nullptr);
  auto t2 = Clock::now();
  Treecoll::ReadCollectionFromStream(loaded.get(), &stream);
  auto t3 = Clock::now();
  round.Save = Seconds(t1 - t0);
  round.Load = Seconds(t3 - t2);
  round.Bytes = stream.GetSize();
  return round;
}

TRound CerealRound(const PlainNode& Plain) {
  TRound round;
  OnLargeStack([&] {
    std::string bytes;
    {
      std::ostringstream out;
      auto t0 = Clock::now();
      {
        cereal::BinaryOutputArchive archive(out);
        archive(Plain);
      }
      bytes = std::move(out).str();
      round.Save = Seconds(Clock::now() - t0);
    }
    round.Bytes = static_cast<int64_t>(bytes.size());
    PlainNode loaded;
    std::istringstream in(std::move(bytes));
    auto t2 = Clock::now();
    {
      cereal::BinaryInputArchive archive(in);
      archive(loaded);
    }
    round.Load = Seconds(Clock::now() - t2);
  });
  return round;
}

// A first round of both sides runs untimed and is reported apart (first_*): in a fresh process
// it pays for fresh memory, which the operating system fills with zeros at first touch (about
// 1 ns per byte on a virtual machine), and both sides keep what they got for the next rounds.
// The ratios compare the rounds after it.
void BM_StreamVersusCereal(benchmark::State& State, Shape S) {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TSampleNode::StaticClass());
  auto root = std::make_unique<TSampleNode>(nullptr);
  auto plain = std::make_unique<PlainNode>();
  int64_t nodes = 0;
  OnLargeStack([&] { nodes = Build(S, *root, *plain); });

  const TRound oursFirst = OursRound(root.get());
  const TRound cerealFirst = CerealRound(*plain);
  TRound ours;
  TRound cereal;
  for (auto _ : State) {
    const TRound o = OursRound(root.get());
    const TRound c = CerealRound(*plain);
    ours.Save += o.Save;
    ours.Load += o.Load;
    cereal.Save += c.Save;
    cereal.Load += c.Load;
  }
  const auto perNode = [&](double Seconds, double Runs) {
    return Seconds * 1e9 / (Runs * static_cast<double>(nodes));
  };
  const auto runs = static_cast<double>(State.iterations());
  State.counters["save_ns_per_node"] = perNode(ours.Save, runs);
  State.counters["load_ns_per_node"] = perNode(ours.Load, runs);
  State.counters["cereal_save_ns"] = perNode(cereal.Save, runs);
  State.counters["cereal_load_ns"] = perNode(cereal.Load, runs);
  State.counters["save_ratio"] = ours.Save / cereal.Save;
  State.counters["load_ratio"] = ours.Load / cereal.Load;
  State.counters["first_save_ns"] = perNode(oursFirst.Save, 1);
  State.counters["first_load_ns"] = perNode(oursFirst.Load, 1);
  State.counters["cereal_first_save_ns"] = perNode(cerealFirst.Save, 1);
  State.counters["cereal_first_load_ns"] = perNode(cerealFirst.Load, 1);
  State.counters["bytes_per_node"] =
      static_cast<double>(oursFirst.Bytes) / static_cast<double>(nodes);
  State.counters["cereal_bytes"] =
      static_cast<double>(cerealFirst.Bytes) / static_cast<double>(nodes);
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
