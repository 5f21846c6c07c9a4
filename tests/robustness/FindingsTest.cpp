//===- robustness/FindingsTest.cpp - Faults found by fuzzing whose fix is still owed -===//
//
// Each test replays one input from tests/fixtures/regress/pending/ and is disabled until the
// fault is mended; then the test is enabled and the input moves to the fuzz target's own
// regression folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Treecoll.h"
#include "host/Classes.h"
#include "support/AllKindsNode.h"

namespace {

std::string fixture(const std::string& Name) {
  std::ifstream in(std::string(QUORVEL_FIXTURES) + "/regress/pending/" + Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string convert(void (*Conversion)(host::TStream*, host::TStream*), const std::string& Input) {
  host::TMemoryStream in;
  host::TMemoryStream out;
  in.WriteBuffer(Input.data(), static_cast<int64_t>(Input.size()));
  in.SetPosition(0);
  Conversion(&in, &out);
  return std::string(reinterpret_cast<const char*>(out.Memory()),
                     static_cast<size_t>(out.GetSize()));
}

// The text writer splits a long string into lines joined by "+"; a wide string with a character
// from 128 to 255 before the split and one above 255 after it must read back.
TEST(Findings, WideStringContinuedAfterACharacterAbove127ReadsBack) {
  const std::string text = fixture("component_text/wide_string_continued_after_char_141.txt");
  ASSERT_FALSE(text.empty());
  std::string image;
  ASSERT_NO_THROW(image = convert(host::ObjectTextToBinary, text));
  const std::string again = convert(host::ObjectBinaryToText, image);
  EXPECT_EQ(convert(host::ObjectTextToBinary, again), image);
}

// An empty short string (tag 0) reaches ShortString's constructor as a view without data; the
// constructor must not hand that nil pointer to memcpy. Run under the sanitizers to see it.
TEST(Findings, EmptyShortStringIsStoredWithoutANilCopy) {
  quorvel_test::RegisterKindsClasses();
  const std::string bytes = fixture("tree_stream/empty_short_string.bin");
  ASSERT_FALSE(bytes.empty());
  host::TMemoryStream in;
  in.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  in.SetPosition(0);
  quorvel_test::TAllKindsNode root(nullptr);
  root.FShort = "before";
  try {
    Treecoll::ReadCollectionFromStream(&root, &in);
  } catch (const host::Exception&) {
    // the body ends after the record; only the stored value matters here
  }
  EXPECT_EQ(root.FShort.Length(), 0u);
}

}  // namespace
