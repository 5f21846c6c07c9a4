//===- support/SampleTrees.h - Sample nodes added as an application adds them -*- C++ -*-===//
#pragma once

#include <cstdint>
#include <string>

#include "Treecoll.h"
#include "tools/treecoll/SampleNode.h"

namespace quorvel_test {

/// Appends a `TSampleNode` through `Add` (found by its registered name, taking the parent's
/// change handler), with `Caption` and `Weight`.
inline TSampleNode* AddSample(Treecoll::TTreeCollection* Parent, const std::string& Caption,
                              int32_t Weight) {
  auto* node = static_cast<TSampleNode*>(Parent->Add(Caption, "TSampleNode"));
  node->SetWeight(Weight);
  return node;
}

}  // namespace quorvel_test
