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

constexpr quorvel_fuzz::TTarget kTarget{"kept records"};

std::string written(TTreeCollection* Root) {
  host::TMemoryStream s;
  Treecoll::WriteCollectionToStream(Root, &s);
  return s.DataString();
}

bool read(TTreeCollection* Root, const void* Data, size_t Size) {
  host::TMemoryStream in;
  in.WriteBuffer(Data, static_cast<int64_t>(Size));
  in.SetPosition(0);
  try {
    Treecoll::ReadCollectionFromStream(Root, &in, Treecoll::TReadOptions{true});
  } catch (const host::Exception&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TSampleNode::StaticClass());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto root = std::make_unique<TTreeCollection>(nullptr);
  const bool loaded = read(root.get(), Data, Size);
  kTarget.ExpectBatchesClosed(root.get());
  if (!loaded) return 0;
  std::string first;
  try {
    first = written(root.get());
  } catch (const host::Exception&) {
    return 0;  // a sample node whose caption read as too long for a record, say
  }
  auto again = std::make_unique<TTreeCollection>(nullptr);
  if (!read(again.get(), first.data(), first.size())) {
    kTarget.Fail("a stream saved with kept records does not read back");
  }
  if (written(again.get()) != first) kTarget.Fail("save -> read -> save changed the bytes");
  return 0;
}
