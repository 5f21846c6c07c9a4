//===- fuzz/kept_records.cpp - Reading with kept records and generic nodes -===//
//
// The input is read as a tree stream with `TReadOptions::KeepUnknown` into a root without
// properties, so that every record is kept and every child of an unregistered class becomes a
// generic node. Whatever the input, the load ends normally or with the library's exception. A
// load that succeeds must reach a fixed point: its save reads back (with the option) into a
// tree that saves to the same bytes.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzChecks.h"
#include "Treecoll.h"
#include "host/Classes.h"
#include "tools/treecoll/SampleNode.h"

using Treecoll::TTreeCollection;

namespace {

using quorvel_fuzz::TTarget;
using quorvel_fuzz::WrittenStream;

constexpr TTarget kTarget{"kept records"};

bool Read(TTreeCollection* Root, const void* Data, size_t Size) {
  host::TMemoryStream in;
  quorvel_fuzz::FillStream(in, Data, Size);
  return TTarget::Completes(
      [&] { Treecoll::ReadCollectionFromStream(Root, &in, Treecoll::TReadOptions{true}); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TSampleNode::StaticClass());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto root = std::make_unique<TTreeCollection>(nullptr);
  const bool loaded = Read(root.get(), Data, Size);
  kTarget.ExpectBatchesClosed(root.get());
  if (!loaded) return 0;
  std::string first;
  // A sample node whose caption read as too long for a record, say, does not write.
  if (!TTarget::Completes([&] { first = WrittenStream(root.get()); })) return 0;
  auto again = std::make_unique<TTreeCollection>(nullptr);
  if (!Read(again.get(), first.data(), first.size())) {
    kTarget.Fail("a stream saved with kept records does not read back");
  }
  if (WrittenStream(again.get()) != first) kTarget.Fail("save -> read -> save changed the bytes");
  return 0;
}
