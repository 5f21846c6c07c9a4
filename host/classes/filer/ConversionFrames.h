//===- host/classes/filer/ConversionFrames.h - What a converter is inside of -*- C++ -*-===//
//
// Internal to the converters between the component format and its text; not installed.
#pragma once

#include <cstddef>
#include <vector>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Filer.h"

namespace host::filer {

/// What a converter is inside of: the two directions walk the same nesting of objects (their
/// properties, then their children), lists, collections and collection items.
enum class TFrameKind { ObjectProps, ObjectChildren, List, Collection, ItemProps };

/// The frames open in a conversion, innermost last, as deep as a reader may nest them: the
/// converters keep no native stack, so that nesting costs none.
template <class TFrame>
class TFrameStack {
 public:
  /// Opens `Frame`; beyond the nesting limit, `Refuse(Message)` raises the converter's error.
  template <class R>
  void Push(const TFrame& Frame, R&& Refuse) {
    if (FFrames.size() >= static_cast<std::size_t>(MaxFilerNesting)) {
      Refuse(Format(SNestingTooDeep, {MaxFilerNesting}));
    }
    FFrames.push_back(Frame);
  }
  void Pop() noexcept { FFrames.pop_back(); }
  bool Empty() const noexcept { return FFrames.empty(); }
  TFrame& Top() noexcept { return FFrames.back(); }

 private:
  std::vector<TFrame> FFrames;
};

}  // namespace host::filer
