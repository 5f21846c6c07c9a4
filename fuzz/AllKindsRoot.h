//===- fuzz/AllKindsRoot.h - Loading input into a root of every property kind -*- C++ -*-===//
//
// The targets that load input into a root whose class publishes every property kind check the
// same things around the load: every batch is closed, a load that succeeds survives the way
// back, and destroying the root frees every object the load made.
#pragma once

#include <memory>

#include "FuzzChecks.h"
#include "host/Classes.h"
#include "support/AllKindsNode.h"
#include "tools/treecoll/SampleNode.h"

namespace quorvel_fuzz {

/// Registers the classes such a load may meet: those of every property kind and the sample node.
inline void RegisterAllKindsClasses() {
  quorvel_test::RegisterKindsClasses();
  host::RegisterClass(TSampleNode::StaticClass());
}

/// Runs `Load` on a fresh root of every property kind, checks its batches, hands a root that
/// loaded to `RoundTrip`, and checks that destroying the root freed all the load made.
template <class TLoad, class TRoundTrip>
void CheckAllKindsLoad(const TTarget& Target, TLoad&& Load, TRoundTrip&& RoundTrip) {
  {
    auto root = std::make_unique<quorvel_test::TAllKindsNode>(nullptr);
    const bool loaded = TTarget::Completes([&] { Load(root.get()); });
    Target.ExpectBatchesClosed(root.get());
    if (loaded) RoundTrip(root.get());
  }
  if (quorvel_test::gKindsLive != 0) Target.Fail("objects outlived the tree that held them");
}

}  // namespace quorvel_fuzz
