//===- tests/stress/StressSupport.h - Running one job on many threads at once -===//
//
// The stress tests run a fixed amount of work on `kThreads` threads that start together, so
// that the operations overlap; under ThreadSanitizer every unguarded access between them is
// reported. The work is bounded by count, not by time.
#pragma once

#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace stress {

inline constexpr int kThreads = 8;

/// Runs `Job(threadIndex)` on `Threads` threads released at the same moment; returns when all
/// have finished.
inline void RunTogether(const std::function<void(int)>& Job, int Threads = kThreads) {
  std::latch start(Threads);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(Threads));
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      Job(t);
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace stress
