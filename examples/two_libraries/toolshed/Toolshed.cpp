//===- examples/two_libraries/toolshed/Toolshed.cpp - What a tool says of itself ---===//
#include "Toolshed.h"

namespace toolshed {

std::string TTool::Describe() const {
  return GetCaption() + ", " + std::to_string(FWeight) + " g";
}

}  // namespace toolshed
