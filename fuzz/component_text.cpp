//===- fuzz/component_text.cpp - The host's text form of components, parsed -===//
//
// The input is parsed as the text form of a component. Text that parses must convert back: the
// image it gives is turned into text and parsed again, and both images must be the same bytes.
#include <algorithm>
#include <cstdint>

#include "FuzzChecks.h"
#include "host/Classes.h"

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"component text"};

bool SameBytes(host::TMemoryStream& A, host::TMemoryStream& B) {
  return std::ranges::equal(A.Bytes(), B.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  host::TMemoryStream text;
  text.WriteBuffer(Data, static_cast<int64_t>(Size));
  text.SetPosition(0);
  host::TMemoryStream image;
  try {
    host::ObjectTextToBinary(&text, &image);
  } catch (const host::Exception&) {
    return 0;
  }
  host::TMemoryStream again;
  host::TMemoryStream image2;
  kTarget.ExpectSucceeds("an image made from text does not convert back", [&] {
    image.SetPosition(0);
    host::ObjectBinaryToText(&image, &again);
    again.SetPosition(0);
    host::ObjectTextToBinary(&again, &image2);
  });
  if (!SameBytes(image, image2)) kTarget.Fail("text -> image -> text -> image changed the image");
  return 0;
}
