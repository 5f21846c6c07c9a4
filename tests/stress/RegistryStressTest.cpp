//===- tests/stress/RegistryStressTest.cpp - The item class registry under contention -===//
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "StressSupport.h"
#include "Treecoll.h"
#include "registry/ItemRegistryState.h"

namespace {

using host::TClass;
using stress::kThreads;
using Treecoll::TTreeCollectionClass;

// Registers and unregisters overlapping sets of classes from several threads, then checks that the
// registry holds each class exactly once. A thread unregisters only its own slice and registers it
// again afterwards, so whatever the interleaving, the full set is present when the threads have
// joined.
constexpr int kPerThread = 8;
constexpr int kClasses = kThreads * kPerThread;
constexpr int kRounds = 60;

TEST(Stress, ItemRegistryHoldsEveryClassOnce) {
  // Records of node classes; the registry only compares and keeps class references.
  static std::array<host::TClassRecord, kClasses> records;
  std::vector<TTreeCollectionClass> all;
  for (auto& record : records) {
    record.Name = "TStressNode";
    record.Parent = Treecoll::TTreeCollection::StaticClass();
    all.emplace_back(&record);
  }

  stress::RunTogether([&](int t) {
    std::mt19937 random(static_cast<unsigned>(t));
    std::vector<TTreeCollectionClass> order = all;
    // Slices do not overlap: thread 2 owns classes 16 to 23.
    const std::span<const TTreeCollectionClass> mine(all.data() + t * kPerThread, kPerThread);
    for (int round = 0; round < kRounds; ++round) {
      std::shuffle(order.begin(), order.end(), random);
      Treecoll::RegisterTreeCollectionClasses(order);  // every thread enters every class
      Treecoll::UnRegisterTreeCollectionClasses(mine);
      Treecoll::RegisterTreeCollectionClasses(mine);
    }
  });

  std::vector<TClass> contents = Treecoll::detail::ItemRegistryContents().value();
  // Runs after the contents are copied but before the assertion, which would leave the test early
  // on failure and keep these classes registered.
  Treecoll::UnRegisterTreeCollectionClasses(all);
  ASSERT_EQ(contents.size(), static_cast<size_t>(kClasses));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(std::adjacent_find(contents.begin(), contents.end()), contents.end()) << "a duplicate";
}

}  // namespace
