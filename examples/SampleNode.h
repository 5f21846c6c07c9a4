//===- examples/SampleNode.h - A node class with two published properties -*- C++ -*-===//
//
// `TSampleNode` stores its caption and a weight: `Caption` is a long string that reads and
// writes the node's caption, `Weight` a signed 32-bit integer. Both are stored and writable,
// so a tree of sample nodes saves and loads every caption and weight. Register the class with
// the host before loading trees that name it:
//
//   host::RegisterClass(TSampleNode::StaticClass());
#pragma once

#include <cstdint>

#include "Treecoll.h"
#include "host/TypInfo.h"

class TSampleNode : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TSampleNode, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;

  int32_t GetWeight() const noexcept { return FWeight; }
  void SetWeight(int32_t Value) noexcept { FWeight = Value; }

  static void Published(host::TPublisher<TSampleNode>& p) {
    p.Property("Caption", &TSampleNode::GetCaption, &TSampleNode::SetCaption);
    p.Property("Weight", &TSampleNode::FWeight);
  }

 private:
  int32_t FWeight = 0;
};
