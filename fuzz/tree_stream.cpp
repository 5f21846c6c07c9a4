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

#include "AllKindsRoot.h"
#include "FuzzChecks.h"
#include "Treecoll.h"
#include "host/Classes.h"

using quorvel_test::TAllKindsNode;
using Treecoll::TTreeCollection;

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"tree stream"};

using quorvel_fuzz::WrittenStream;

void RoundTrip(TTreeCollection* Root) {
  std::string first;
  // A child of a class whose properties the stream refuses does not write.
  if (!quorvel_fuzz::TTarget::Completes([&] { first = WrittenStream(Root); })) return;
  auto again = std::make_unique<TAllKindsNode>(nullptr);
  host::TMemoryStream s;
  quorvel_fuzz::FillStream(s, first.data(), first.size());
  kTarget.ExpectSucceeds("a stream the writer made does not read back",
                         [&] { Treecoll::ReadCollectionFromStream(again.get(), &s); });
  if (s.GetPosition() != s.GetSize()) kTarget.Fail("reading a written tree did not consume it");
  if (WrittenStream(again.get()) != first) kTarget.Fail("write -> read -> write changed the bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorvel_fuzz::RegisterAllKindsClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const auto read = [&](TTreeCollection* Root) {
    host::TMemoryStream in;
    quorvel_fuzz::FillStream(in, Data, Size);
    Treecoll::ReadCollectionFromStream(Root, &in);
  };
  quorvel_fuzz::CheckAllKindsLoad(kTarget, read, RoundTrip);
  return 0;
}
