//===- examples/two_libraries/garden/Garden.cpp - What a plant says of itself ---===//
#include "Garden.h"

namespace garden {

std::string TPlant::Describe() const {
  return GetCaption() + ", " + std::to_string(FHeight) + " cm";
}

}  // namespace garden
