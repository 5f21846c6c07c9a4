//===- fuzz/root_collection.cpp - A component image read into a TRootCollection -===//
//
// The input is read as the host's binary component format into a TRootCollection whose tree
// may hold nodes of every property kind. Whatever the image, the load ends normally or with an
// exception of the library or the host, every batch of the tree is closed and destroying the
// component frees everything. An image that loads must survive the way back: the component
// saved, loaded into a fresh one and saved again gives the same bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzChecks.h"
#include "Treecoll.h"
#include "host/Classes.h"
#include "support/AllKindsNode.h"
#include "tools/treecoll/SampleNode.h"

using Treecoll::TRootCollection;
using Treecoll::TTreeCollection;

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"root collection"};

std::string Saved(TRootCollection& Component) {
  host::TMemoryStream s;
  Component.SaveToStream(&s);
  return s.DataString();
}

void RoundTrip(TRootCollection& Component) {
  std::string first;
  // A tree that holds a node of a class whose properties the stream refuses does not save.
  if (!quorvel_fuzz::TTarget::Completes([&] { first = Saved(Component); })) return;
  TRootCollection again(nullptr);
  host::TMemoryStream in;
  quorvel_fuzz::FillStream(in, first.data(), first.size());
  kTarget.ExpectSucceeds("an image the component wrote does not load",
                         [&] { again.LoadFromStream(&in); });
  if (Saved(again) != first) kTarget.Fail("save -> load -> save changed the image");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorvel_test::RegisterKindsClasses();
  host::RegisterClasses({TSampleNode::StaticClass(), TRootCollection::StaticClass()});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  {
    TRootCollection component(nullptr);
    host::TMemoryStream in;
    quorvel_fuzz::FillStream(in, Data, Size);
    const bool loaded = quorvel_fuzz::TTarget::Completes([&] { component.LoadFromStream(&in); });
    kTarget.ExpectBatchesClosed(component.Collection());
    if (loaded) RoundTrip(component);
  }
  if (quorvel_test::gKindsLive != 0) kTarget.Fail("objects outlived the tree that held them");
  return 0;
}
