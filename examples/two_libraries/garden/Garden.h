//===- examples/two_libraries/garden/Garden.h - The garden library's node classes -*- C++ -*-===//
//
// A bed holds plants. Both classes register themselves with the host's class registry by
// their declaration, so any program that uses this library reads trees naming them.
#pragma once

#include <cstdint>
#include <string>

#include "Treecoll.h"
#include "host/TypInfo.h"

namespace garden {

class TBed : public Treecoll::TTreeCollection {
  QUORVEL_NODE_CLASS(TBed, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;

  static void Published(host::TPublisher<TBed>& p) {
    p.Property("Caption", &TBed::GetCaption, &TBed::SetCaption);
  }
};

class TPlant : public Treecoll::TTreeCollection {
  QUORVEL_NODE_CLASS(TPlant, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;

  int32_t FHeight = 0;  // in centimetres
  std::string Describe() const;

  static void Published(host::TPublisher<TPlant>& p) {
    p.Property("Caption", &TPlant::GetCaption, &TPlant::SetCaption);
    p.Property("Height", &TPlant::FHeight);
  }
};

}  // namespace garden
