//===- tree/GenericNode.cpp - A node of a class this program lacks ---===//
#include "treecoll/GenericNode.h"

namespace Treecoll {

const std::string& TGenericNode::StreamClassName() const noexcept {
  static const std::string kNone;
  return KeptData() != nullptr ? KeptData()->ClassName : kNone;
}

}  // namespace Treecoll
