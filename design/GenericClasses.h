//===- design/GenericClasses.h - Generic nodes in the window (private) -*- C++ -*-===//
//
// Not installed and not part of the API. A generic node stands for a class the program lacks:
// the window names it by the class of its stream and can add more nodes of that class.
#pragma once

#include <string>

#include "Treecoll.h"

namespace Trcolled {

/// True for a node read from a stream as a generic node of a class the program lacks.
bool IsGeneric(const Treecoll::TTreeCollection& Node) noexcept;
/// The class name of the node's stream for a generic node, else of its class.
std::string DisplayClassName(const Treecoll::TTreeCollection& Node);
/// Appends to `Parent` a generic node of the stream class `ClassName`, without records.
Treecoll::TTreeCollection* AddGenericNode(Treecoll::TTreeCollection& Parent,
                                          const std::string& ClassName);

}  // namespace Trcolled
