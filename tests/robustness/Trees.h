//===- robustness/Trees.h - The trees the failure harnesses load, save and copy -*- C++ -*-===//
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Treecoll.h"
#include "host/Classes.h"
#include "support/SampleTrees.h"
#include "tools/treecoll/SampleNode.h"

namespace quorvel_test {

inline void RegisterSampleNode() {
  host::RegisterClasses({Treecoll::TTreeCollection::StaticClass(), TSampleNode::StaticClass()});
}

/// Below `Root`, the children of the worked example: A (2) holding D (4), then B (3).
inline void AddWorkedExampleChildren(Treecoll::TTreeCollection* Root) {
  TSampleNode* a = AddSample(Root, "A", 2);
  AddSample(a, "D", 4);
  AddSample(Root, "B", 3);
}

/// The worked example: R (1) holding A (2) and B (3); A holds D (4).
inline std::unique_ptr<TSampleNode> WorkedExample() {
  auto root = std::make_unique<TSampleNode>(nullptr);
  root->SetCaption("R");
  root->SetWeight(1);
  AddWorkedExampleChildren(root.get());
  return root;
}

/// Below `Root`, 999 descendants, each node i below node (i - 1) / 3 (the root being node 0):
/// wide and seven levels deep.
inline void AddThousandNodes(Treecoll::TTreeCollection* Root) {
  std::vector<Treecoll::TTreeCollection*> nodes{Root};
  for (int i = 1; i < 1000; ++i)
    nodes.push_back(AddSample(nodes[(i - 1) / 3], "n" + std::to_string(i), i));
}

inline std::unique_ptr<TSampleNode> ThousandNodes() {
  auto root = std::make_unique<TSampleNode>(nullptr);
  AddThousandNodes(root.get());
  return root;
}

/// The bytes of a memory stream.
inline std::string Bytes(host::TMemoryStream& S) {
  return S.DataString();
}

inline std::string StreamOf(Treecoll::TTreeCollection* Tree) {
  host::TMemoryStream s;
  Treecoll::WriteCollectionToStream(Tree, &s);
  return Bytes(s);
}

inline void FillStream(host::TMemoryStream& S, const std::string& Data) {
  S.SetSize(0);
  S.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  S.SetPosition(0);
}

/// Every batch of the tree has been closed.
inline bool AllBatchesClosed(Treecoll::TTreeCollection* Root) {
  for (Treecoll::TTreeCollection* n = Root; n != nullptr; n = n->GetNext()) {
    if (n->GetUpdateCount() != 0) return false;
  }
  return true;
}

}  // namespace quorvel_test
