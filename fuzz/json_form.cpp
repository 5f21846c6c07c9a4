//===- fuzz/json_form.cpp - The JSON form of a tree stream, read and written -===//
//
// The input is read as the JSON form of a tree. Bad JSON ends with `EJsonFormError`, whose
// line and column lie within the input; good JSON gives a tree stream. The input is also taken
// as a tree stream: where it is well formed its JSON form must give back exactly its bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzChecks.h"
#include "Treecoll.h"

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"json form"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  try {
    Treecoll::JsonToTreeStream(input);
  } catch (const Treecoll::EJsonFormError& e) {
    if (e.Line() == 0 || e.Column() == 0 || e.Offset() > Size)
      kTarget.Fail("an error points outside");
  }
  std::string json;
  try {
    json = Treecoll::TreeStreamToJson(input);
  } catch (const Treecoll::ETreeCollectionError&) {
    return 0;
  }
  std::string back;
  try {
    back = Treecoll::JsonToTreeStream(json);
  } catch (const Treecoll::EJsonFormError&) {
    kTarget.Fail("the JSON form of a stream does not read");
  }
  if (back != input) kTarget.Fail("stream -> JSON -> stream changed the bytes");
  return 0;
}
