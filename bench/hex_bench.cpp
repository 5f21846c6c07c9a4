//===- bench/hex_bench.cpp - Hex text encode and decode next to memcpy ---===//
//
// Throughput is counted in bytes of tree stream, so the three figures compare directly: the
// goal is encoding and decoding within 4x of copying the same bytes with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/HexCodec.h"

namespace {

using namespace Treecoll::hexcodec;

std::vector<uint8_t> RandomBytes(size_t Size) {
  std::mt19937 random(42);
  std::vector<uint8_t> bytes(Size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

void BM_HexMemcpy(benchmark::State& State) {
  const auto input = RandomBytes(static_cast<size_t>(State.range(0)));
  std::vector<uint8_t> out(input.size());
  for (auto _ : State) {
    std::memcpy(out.data(), input.data(), input.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

// The tree file's shape: 32-byte lines, each after CR LF.
void BM_HexEncode(benchmark::State& State) {
  const auto input = RandomBytes(static_cast<size_t>(State.range(0)));
  std::string out(EncodedSize(input.size(), true), '\0');
  for (auto _ : State) {
    EncodeHexText(input.data(), input.size(), true, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

void BM_HexDecode(benchmark::State& State) {
  const auto input = RandomBytes(static_cast<size_t>(State.range(0)));
  const std::string text = HexText(input.data(), input.size(), true);
  std::vector<uint8_t> out(DecodedCapacity(text));
  for (auto _ : State) {
    benchmark::DoNotOptimize(DecodeHexText(text, out.data()));
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

// 64 KiB stays in the caches; 16 MiB goes to memory.
BENCHMARK(BM_HexMemcpy)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);
BENCHMARK(BM_HexEncode)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);
BENCHMARK(BM_HexDecode)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace
