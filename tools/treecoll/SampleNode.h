//===- tools/treecoll/SampleNode.h - The tool's node class -*- C++ -*-===//
//
// `TSampleNode` is the class of the tree that `demo` writes and the class that `edit` reads its
// nodes as; the tests, fuzz targets and benchmarks build their trees of it too. It stores its
// caption and a weight: `Caption` is a long string that reads and writes the node's caption,
// `Weight` a signed 32-bit integer. Both are stored and writable, so a tree of sample nodes saves
// and loads every caption and weight. Register the class with the host before loading trees that
// name it:
//
//   host::RegisterClass(TSampleNode::StaticClass());
#pragma once

#include <cstdint>
#include <string>

#include "Treecoll.h"
#include "host/TypInfo.h"

/// The sample node's records, for a class `Self` that derives from this one and declares its own
/// class record: one program can register two classes of these records under different names.
template <class Self>
class TSampleNodeOf : public Treecoll::TTreeCollection {
 public:
  using TTreeCollection::TTreeCollection;

  int32_t GetWeight() const noexcept { return FWeight; }
  void SetWeight(int32_t Value) noexcept { FWeight = Value; }

  static void Published(host::TPublisher<Self>& p) {
    p.Property("Caption", &Self::GetCaption, &Self::SetCaption);
    p.Property("Weight", &TSampleNodeOf::FWeight);
  }

 private:
  int32_t FWeight = 0;
};

class TSampleNode : public TSampleNodeOf<TSampleNode> {
  QUORVEL_CLASS(TSampleNode, TSampleNodeOf<TSampleNode>)

 public:
  using TSampleNodeOf::TSampleNodeOf;
};

/// Appends a `TSampleNode` with `Caption` and `Weight` as the last child of `Parent`, which owns
/// it. Constructed directly: it takes no change handler and needs no registration.
inline TSampleNode* AddSampleNode(Treecoll::TTreeCollection* Parent, const std::string& Caption,
                                  int32_t Weight) {
  auto* node = new TSampleNode(Parent);
  node->SetCaption(Caption);
  node->SetWeight(Weight);
  return node;
}

/// Makes `Root` the worked example's tree R{A{D}, B}: R (weight 1) holding A (2) and B (3), A
/// holding D (4).
inline void BuildWorkedExample(TSampleNode& Root) {
  Root.SetCaption("R");
  Root.SetWeight(1);
  AddSampleNode(AddSampleNode(&Root, "A", 2), "D", 4);
  AddSampleNode(&Root, "B", 3);
}
