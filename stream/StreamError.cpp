//===- stream/StreamError.cpp - Reading errors that say where ---===//
#include "treecoll/StreamError.h"

namespace Treecoll {

// Composes the full message for the base class, so that "Bad" at offset 12 with an empty place
// reads "Bad (stream offset 12)", and keeps the bare text, names and offset separately.
ETreeStreamError::ETreeStreamError(const std::string& Text, const std::string& Place,
                                   std::string ClassName, std::string PropertyName, int64_t Offset)
    : ETreeCollectionError(Text + " (" + (Place.empty() ? "" : Place + ", ") + "stream offset " +
                           std::to_string(Offset) + ")"),
      FText(Text),
      FClassName(std::move(ClassName)),
      FPropertyName(std::move(PropertyName)),
      FOffset(Offset) {}

}  // namespace Treecoll
