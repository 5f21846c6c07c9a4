//===- treecoll/KeptRecord.h - Records a node keeps for its stream (include Treecoll.h) -*- C++
//-*-===//
//
// A tree read with `TReadOptions::KeepUnknown` keeps, with each node, the property records of
// the stream that the node's class does not publish, so that a program built with an older
// node class loads and saves a newer file without losing anything; a child whose class is not
// registered becomes a `TGenericNode` that keeps all its records and its class name.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Treecoll {

/// One record as the stream held it: the property's name and its value bytes (what follows
/// the end offset, up to the offset). `RecordToJson` gives its value tag and value as the JSON
/// form reads them; `RecordFromJson` makes one from them.
struct TKeptRecord {
  std::string Name;
  std::string Value;
};

/// How a tree stream is read.
struct TReadOptions {
  /// Keep the records a class does not publish, and read children of unregistered classes as
  /// `TGenericNode`s; without it, such records are stepped over and such children fail with
  /// the class-not-found error.
  bool KeepUnknown = false;
};

namespace detail {
/// What a node keeps: made only for nodes read with kept records.
struct TKeptData {
  std::vector<TKeptRecord> Records;  // in stream order, which is name order
  std::string ClassName;             // a generic node's class name in the stream
  bool Generic = false;              // written with ClassName in place of its own class's
};
struct TKeptDataDeleter {
  void operator()(TKeptData* Data) const noexcept;
};
using TKeptDataPtr = std::unique_ptr<TKeptData, TKeptDataDeleter>;
}  // namespace detail

}  // namespace Treecoll
