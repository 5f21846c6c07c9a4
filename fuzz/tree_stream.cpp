//===- fuzz/tree_stream.cpp - Reading a tree stream into a root of every property kind -===//
//
// The input is read as a tree stream into a root whose class publishes every property kind,
// with child classes that do too, that refuse some kinds, or that are the worked example's
// sample node. Whatever the input, the load ends normally or with the library's exception,
// every batch is closed, and destroying the root frees every object the load made. A load that
// succeeds must also survive the way back: the tree is written, read into a fresh root and
// written again, and both writes are the same bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzChecks.h"
#include "Treecoll.h"
#include "host/Classes.h"
#include "support/AllKindsNode.h"
#include "tools/treecoll/SampleNode.h"

using quorvel_test::TAllKindsNode;
using Treecoll::TTreeCollection;

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"tree stream"};

std::string written(TTreeCollection* Root) {
  host::TMemoryStream s;
  Treecoll::WriteCollectionToStream(Root, &s);
  return s.DataString();
}

void roundTrip(TTreeCollection* Root) {
  std::string first;
  try {
    first = written(Root);
  } catch (const host::Exception&) {
    return;  // a child of a class whose properties the stream refuses
  }
  auto again = std::make_unique<TAllKindsNode>(nullptr);
  host::TMemoryStream s;
  s.WriteBuffer(first.data(), static_cast<int64_t>(first.size()));
  s.SetPosition(0);
  kTarget.ExpectSucceeds("a stream the writer made does not read back",
                         [&] { Treecoll::ReadCollectionFromStream(again.get(), &s); });
  if (s.GetPosition() != s.GetSize()) kTarget.Fail("reading a written tree did not consume it");
  if (written(again.get()) != first) kTarget.Fail("write -> read -> write changed the bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorvel_test::RegisterKindsClasses();
  host::RegisterClass(TSampleNode::StaticClass());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  {
    auto root = std::make_unique<TAllKindsNode>(nullptr);
    host::TMemoryStream in;
    in.WriteBuffer(Data, static_cast<int64_t>(Size));
    in.SetPosition(0);
    bool loaded = true;
    try {
      Treecoll::ReadCollectionFromStream(root.get(), &in);
    } catch (const host::Exception&) {
      loaded = false;
    }
    kTarget.ExpectBatchesClosed(root.get());
    if (loaded) roundTrip(root.get());
  }
  if (quorvel_test::gKindsLive != 0) kTarget.Fail("objects outlived the tree that held them");
  return 0;
}
