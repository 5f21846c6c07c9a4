//===- fuzz/hex_text.cpp - Loading a tree from its hex text form -===//
//
// The input is loaded as the hex text form of a tree into a root whose class publishes every
// property kind. Whatever the text, the load ends normally or with the library's exception,
// every batch is closed and destroying the root frees all the load made. A text that loads
// must survive the way back: the tree saved as text (with line breaks or without) loads into a
// fresh root that saves to the same text, and the file form is that text and CR LF.
#include <cstdint>
#include <memory>
#include <string>

#include "AllKindsRoot.h"
#include "FuzzChecks.h"
#include "Treecoll.h"
#include "host/Classes.h"

using quorvel_test::TAllKindsNode;
using Treecoll::TTreeCollection;

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"hex text"};

void RoundTrip(TTreeCollection* Root, bool LineBreaks) {
  std::string text;
  // A child of a class whose properties the stream refuses does not save.
  const auto save = [&] { text = Treecoll::SaveTreeCollectionToText(Root, LineBreaks); };
  if (!quorvel_fuzz::TTarget::Completes(save)) return;
  auto again = std::make_unique<TAllKindsNode>(nullptr);
  kTarget.ExpectSucceeds("a text the library wrote does not load",
                         [&] { Treecoll::LoadTreeCollectionFromText(again.get(), text); });
  if (Treecoll::SaveTreeCollectionToText(again.get(), LineBreaks) != text)
    kTarget.Fail("save -> load -> save changed the text");
  host::TMemoryStream file;
  Treecoll::SaveTreeCollectionToStream(again.get(), &file);
  const std::string expected = Treecoll::SaveTreeCollectionToText(again.get(), true) + "\r\n";
  if (file.DataString() != expected) {
    kTarget.Fail("the stream form is not the text with line breaks and CR LF");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorvel_fuzz::RegisterAllKindsClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  quorvel_fuzz::CheckAllKindsLoad(
      kTarget, [&](TTreeCollection* Root) { Treecoll::LoadTreeCollectionFromText(Root, text); },
      [&](TTreeCollection* Root) { RoundTrip(Root, Size % 2 == 0); });
  return 0;
}
