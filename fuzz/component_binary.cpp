//===- fuzz/component_binary.cpp - The host's binary component format, read -===//
//
// The input is read as a component image (signature first) and converted to text. A damaged
// image may give text that does not parse, or parses into something else: property names are
// written as they stand, so a name holding a line break, a NUL or a space does not come back
// the same. From the first image made from text on, though, the conversions must be a fixed
// point: image -> text -> image gives the same bytes at every step. Both dialects of the value
// tags are tried: the host's, whose 21 is a double, and Free Pascal's, whose 21 is a wide
// string.
#include <algorithm>
#include <cstdint>

#include "FuzzChecks.h"
#include "host/Classes.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"component image"};

bool SameBytes(host::TMemoryStream& A, host::TMemoryStream& B) {
  return std::ranges::equal(A.Bytes(), B.Bytes());
}

using TConversion = void (*)(host::TStream*, host::TStream*, host::TFilerDialect);

void Convert(TConversion Conversion, host::TMemoryStream& From, host::TMemoryStream& To,
             host::TFilerDialect Dialect) {
  From.SetPosition(0);
  Conversion(&From, &To, Dialect);
}

void CheckIn(host::TFilerDialect Dialect, const uint8_t* Data, size_t Size) {
  const auto convert = [Dialect](TConversion Conversion, host::TMemoryStream& From,
                                 host::TMemoryStream& To) {
    ::Convert(Conversion, From, To, Dialect);
  };
  host::TMemoryStream image;
  image.WriteBuffer(Data, static_cast<int64_t>(Size));
  host::TMemoryStream text;
  host::TMemoryStream image2;
  try {
    convert(host::ObjectBinaryToText, image, text);
    convert(host::ObjectTextToBinary, text, image2);
  } catch (const host::Exception&) {
    return;
  }
  host::TMemoryStream text2;
  host::TMemoryStream image3;
  host::TMemoryStream text3;
  kTarget.ExpectSucceeds("an image made from text does not convert back", [&] {
    convert(host::ObjectBinaryToText, image2, text2);
    convert(host::ObjectTextToBinary, text2, image3);
    convert(host::ObjectBinaryToText, image3, text3);
  });
  if (!SameBytes(image2, image3)) kTarget.Fail("text -> image -> text -> image changed the image");
  if (!SameBytes(text2, text3)) kTarget.Fail("image -> text -> image -> text changed the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  CheckIn(host::TFilerDialect::Host, Data, Size);
  CheckIn(host::TFilerDialect::FreePascal, Data, Size);
  return 0;
}
