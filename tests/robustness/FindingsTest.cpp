//===- robustness/FindingsTest.cpp - Faults found by fuzzing, replayed -===//
//
// Each test replays the input of one finding from tests/fixtures/regress/<target>/. While a fix
// is owed, its input waits in tests/fixtures/regress/pending/ and its test is disabled.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Treecoll.h"
#include "host/Classes.h"
#include "support/AllKindsNode.h"
#include "support/FileBytes.h"

namespace {

/// The input of a mended fault, which its fuzz target replays too.
std::string Regression(const std::string& Name) {
  return quorvel_test::FixtureBytes("regress/" + Name);
}

/// The input of a fault whose fix is still owed.
std::string Pending(const std::string& Name) {
  return Regression("pending/" + Name);
}

std::string Convert(void (*Conversion)(host::TStream*, host::TStream*), const std::string& Input) {
  host::TMemoryStream in;
  host::TMemoryStream out;
  in.WriteBuffer(Input.data(), static_cast<int64_t>(Input.size()));
  in.SetPosition(0);
  Conversion(&in, &out);
  return out.DataString();
}

// Found by fuzzing: the text writer splits a long string into lines joined by "+", and a wide
// string with a character from 128 to 255 before the split and one above 255 after it did not
// read back ("Invalid string constant").
TEST(Findings, WideStringContinuedAfterACharacterAbove127ReadsBack) {
  const std::string text = Regression("component_text/wide_string_continued_after_char_141.txt");
  ASSERT_FALSE(text.empty());
  std::string image;
  ASSERT_NO_THROW(image = Convert(host::ObjectTextToBinary, text));
  const std::string again = Convert(host::ObjectBinaryToText, image);
  EXPECT_EQ(Convert(host::ObjectTextToBinary, again), image);
}

// Found by fuzzing: an empty short string (tag 0) reaches ShortString's constructor as a view
// without data, which was handed to memcpy as a nil pointer. Run under the sanitizers.
TEST(Findings, EmptyShortStringIsStoredWithoutANilCopy) {
  quorvel_test::RegisterKindsClasses();
  const std::string bytes = Regression("tree_stream/empty_short_string.bin");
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

// Found by fuzzing: a single or date literal beyond its type's range became infinity, written
// as "INFs" or "INFd", which did not read back as infinity; such literals are refused now.
TEST(Findings, SingleBeyondItsRangeReadsBackTheSame) {
  const std::string text = Regression("component_text/single_overflows_to_infinity.txt");
  ASSERT_FALSE(text.empty());
  std::string image;
  try {
    image = Convert(host::ObjectTextToBinary, text);
  } catch (const host::EParserError&) {
    return;  // refusing the literal is a fix too
  }
  EXPECT_EQ(Convert(host::ObjectTextToBinary, Convert(host::ObjectBinaryToText, image)), image);
}

// Found by fuzzing: a set member given as a character code above 127 is stored as the code of
// the first byte of its UTF-8 form, so "[#139]" reads as "[#194]".
TEST(Findings, SetMemberCharacterAbove127IsKept) {
  const std::string text = Pending("component_text/set_member_char_above_127.txt");
  ASSERT_FALSE(text.empty());
  const std::string image = Convert(host::ObjectTextToBinary, text);
  EXPECT_NE(Convert(host::ObjectBinaryToText, image).find("[#139]"), std::string::npos);
  EXPECT_EQ(Convert(host::ObjectTextToBinary, Convert(host::ObjectBinaryToText, image)), image);
}

}  // namespace
