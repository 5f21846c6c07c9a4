//===- treecoll/StreamError.h - Reading errors that say where (include Treecoll.h) -*- C++ -*-===//
//
// When a tree stream does not read, the message begins with the library's text and goes on
// with the place, so that a user can find the damage:
//
//   Invalid property value (TTask.Hours, stream offset 123)
//   Class TFoo not found (child 2 of .Root.Design, stream offset 40)
//
// Offsets count from the first byte the reader was given (the position of the caller's stream
// when the read began); children are counted from 0, and their parent is named by its caption
// path ("the root" for a root without caption). The same facts are fields of the exception.
#pragma once

#include <cstdint>
#include <string>

#include "treecoll/TreeNode.h"

namespace Treecoll {

class ETreeStreamError : public ETreeCollectionError {
 public:
  /// `Text` is the library's message; `Place` is what the parentheses hold before the offset.
  ETreeStreamError(const std::string& Text, const std::string& Place, std::string ClassName,
                   std::string PropertyName, int64_t Offset);

  /// The library's message alone, e.g. "Invalid property value".
  const std::string& Text() const noexcept { return FText; }
  /// The class of the object being read, or the class name the stream gave for a child.
  const std::string& ClassName() const noexcept { return FClassName; }
  /// The property whose record failed; empty when the failure lies outside any property.
  const std::string& PropertyName() const noexcept { return FPropertyName; }
  /// Where the failing record or class name begins.
  int64_t Offset() const noexcept { return FOffset; }

 private:
  std::string FText, FClassName, FPropertyName;
  int64_t FOffset;
};

}  // namespace Treecoll
