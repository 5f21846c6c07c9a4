//===- examples/two_libraries/toolshed/Toolshed.h - The tool shed's node class -*- C++ -*-===//
//
// A tool, kept with the bed it is used on. The class registers itself by its declaration. Where
// the garden's classes publish their fields, the tool keeps its weight private and publishes it
// through a getter and a setter: the stream reads and writes the property through them.
#pragma once

#include <cstdint>
#include <string>

#include "Treecoll.h"
#include "host/TypInfo.h"

namespace toolshed {

class TTool : public Treecoll::TTreeCollection {
  QUORVEL_NODE_CLASS(TTool, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;

  /// In grams.
  int32_t GetWeight() const noexcept { return FWeight; }
  void SetWeight(int32_t Value) noexcept { FWeight = Value; }
  std::string Describe() const;

  static void Published(host::TPublisher<TTool>& p) {
    p.Property("Caption", &TTool::GetCaption, &TTool::SetCaption);
    p.Property("Weight", &TTool::GetWeight, &TTool::SetWeight);
  }

 private:
  int32_t FWeight = 0;
};

}  // namespace toolshed
