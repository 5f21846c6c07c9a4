//===- examples/two_libraries/toolshed/Toolshed.h - The tool shed library's node class -*- C++
//-*-===//
//
// A tool, kept with the bed it is used on. The class registers itself by its declaration.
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

  int32_t FWeight = 0;  // in grams
  std::string Describe() const;

  static void Published(host::TPublisher<TTool>& p) {
    p.Property("Caption", &TTool::GetCaption, &TTool::SetCaption);
    p.Property("Weight", &TTool::FWeight);
  }
};

}  // namespace toolshed
