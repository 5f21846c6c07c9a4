//===- bench/treecoll_bench.cpp - treecoll's show, dump and format check on a deep chain ---===//
//
// A chain of 1,000,000 nodes of TTreeCollection (25 bytes each), the shape where a listing has
// the most rows per byte. Output goes to a stream that drops it, so the figures are the tool's
// own work; the goal is a dump near show, and a format check well below either.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "host/classes/ByteOrder.h"
#include "tools/treecoll/Commands.h"
#include "tools/treecoll/Formats.h"

namespace {

constexpr int32_t kNodes = 1'000'000;

std::string LittleEndian(int32_t Value) {
  uint8_t bytes[4];
  host::StoreLE32(bytes, static_cast<uint32_t>(Value));
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

const std::string& Chain() {
  static const std::string stream = [] {
    std::string s;
    s.reserve(25u * kNodes);
    for (int32_t depth = 0; depth < kNodes; ++depth) {
      if (depth > 0) s += "\x06\x0FTTreeCollection";
      s += LittleEndian(4 + 25 * (kNodes - 1 - depth));
      s += LittleEndian(depth < kNodes - 1 ? 1 : 0);
    }
    return s;
  }();
  return stream;
}

class TDroppingBuffer final : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize Count) override { return Count; }
  int_type overflow(int_type C) override { return traits_type::not_eof(C); }
};

void BM_TreecollShowChain(benchmark::State& State) {
  TDroppingBuffer buffer;
  std::ostream out(&buffer);
  for (auto _ : State) benchmark::DoNotOptimize(treecoll::ShowTreeStream(Chain(), out, {}));
  State.SetItemsProcessed(State.iterations() * kNodes);
}

void BM_TreecollDumpChain(benchmark::State& State) {
  TDroppingBuffer buffer;
  std::ostream out(&buffer);
  for (auto _ : State) benchmark::DoNotOptimize(treecoll::DumpTreeStream(Chain(), out, {}));
  State.SetItemsProcessed(State.iterations() * kNodes);
}

// What convert does before it writes: the stream checked whole.
void BM_TreecollCheckChain(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(treecoll::TreeStreamOf("-", Chain()).size());
  State.SetItemsProcessed(State.iterations() * kNodes);
}

}  // namespace

BENCHMARK(BM_TreecollShowChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreecollDumpChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreecollCheckChain)->Unit(benchmark::kMillisecond);
