//===- tests/text/HexCodecTest.cpp - Shapes and tolerance of the hex text codec -===//
#include "text/HexCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/FileBytes.h"

namespace {

using namespace Treecoll::hexcodec;

using Bytes = std::vector<uint8_t>;

// The input behind the shape fixtures: byte i is (37 i + 11) mod 256.
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
  return b;
}

std::string Fixture(const std::string& Name) {
  return quorvel_test::FixtureBytes("text/" + Name);
}

struct TDecoded {
  THexDecoded Result;
  Bytes Content;
};

TDecoded Decode(std::string_view Text) {
  Bytes out(DecodedCapacity(Text));  // exactly the promised room, so ASan sees any overrun
  const THexDecoded r = DecodeHexText(Text, out.data());
  out.resize(r.Bytes);
  return {r, out};
}

TEST(HexCodec, ShapesOfTheTextForm) {
  const struct {
    size_t Size;
    bool Breaks;
    const char* File;
  } rows[] = {
      {20, true, "shape-20-lines.txt"},  // short streams stay on one line
      {20, false, "shape-20-lines.txt"},
      {31, true, "shape-31-lines.txt"},  // one byte short of a line break
      {32, true, "shape-32-lines.txt"},  // "{" CR LF 64 digits "}"
      {32, false, "shape-32-flat.txt"},
      {40, true, "shape-40-lines.txt"},  // last line of exactly 16 digits
      {64, true, "shape-64-lines.txt"},  // no empty line after the last full chunk
      {70, true, "shape-70-lines.txt"},
      {70, false, "shape-70-flat.txt"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.File);
    const Bytes input = Pattern(row.Size);
    const std::string expected = Fixture(row.File);
    EXPECT_EQ(HexText(input.data(), input.size(), row.Breaks), expected);
    EXPECT_EQ(EncodedSize(input.size(), row.Breaks), expected.size());
    const TDecoded d = Decode(expected);
    EXPECT_EQ(d.Result.Stop, THexStop::Closed);
    EXPECT_EQ(d.Result.Offset, expected.size() - 1);
    EXPECT_EQ(d.Content, input);
  }
  EXPECT_EQ(HexText(nullptr, 0, true), "{}");
  EXPECT_EQ(HexFile(nullptr, 0), "{}\r\n");
  const Bytes b70 = Pattern(70);
  EXPECT_EQ(HexFile(b70.data(), b70.size()), Fixture("shape-70-lines.txt") + "\r\n");

  // The worked example's 199-byte tree stream and its tree file: six full lines and one of 14.
  const std::string stream = Fixture("sample.stream");
  const std::string file = Fixture("sample.tree");
  ASSERT_EQ(stream.size(), 199u);
  EXPECT_EQ(HexFile(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()), file);
  EXPECT_EQ(file.substr(file.size() - 19), "\r\n00000000000000}\r\n");
  EXPECT_EQ(Decode(file).Content, Bytes(stream.begin(), stream.end()));
}

TEST(HexCodec, TolerantFormsDecodeTheSame) {
  const std::string upper = Fixture("shape-70-lines.txt");
  std::string lower = upper, mixed = upper;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < mixed.size(); i += 3) {
    mixed[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(mixed[i])));
  }
  const std::string flat = Fixture("shape-70-flat.txt");
  auto replaceAll = [](std::string s, const std::string& From, const std::string& To) {
    for (size_t p = s.find(From); p != std::string::npos; p = s.find(From, p + To.size())) {
      s.replace(p, From.size(), To);
    }
    return s;
  };
  const std::string variants[] = {
      lower,
      mixed,
      upper.substr(1),                   // no opening brace
      upper + "\r\ntrailing {zz} text",  // whatever follows the closing brace
      upper + std::string("\0ZZ", 3),
      replaceAll(upper, "\r\n", "\r"),        // lone CR
      replaceAll(upper, "\r\n", "\n"),        // lone LF
      replaceAll(upper, "\r\n", "\n\r\r\n"),  // several breaks in a row
      "\r\n" + upper,                         // a line break before the opening brace
      flat.substr(0, 6) + "\r\n" + flat.substr(6, 3) + "\n" + flat.substr(9),  // inside pairs
      replaceAll(flat, "0", "\r\n0"),  // a break before every zero digit
  };
  for (const std::string& text : variants) {
    SCOPED_TRACE(text);
    const TDecoded d = Decode(text);
    EXPECT_EQ(d.Result.Stop, THexStop::Closed);
    EXPECT_EQ(d.Content, Pattern(70));
  }
}

TEST(HexCodec, MalformedTextStopsWithAClearReason) {
  const struct {
    std::string Text;
    THexStop Stop;
    size_t Bytes, Offset;
    const char* Message;
  } rows[] = {
      {"", THexStop::Unclosed, 0, 0, "Invalid tree text: the text is empty"},
      {"\r\n{\r\n", THexStop::Unclosed, 0, 5, "Invalid tree text: the text is empty"},
      {"{0A1G}", THexStop::BadDigit, 1, 4,
       "Invalid tree text: character 'G' at offset 4 is not a hex digit"},  // second digit bad
      {"{G1}", THexStop::BadDigit, 0, 1,
       "Invalid tree text: character 'G' at offset 1 is not a hex digit"},  // first digit bad
      {"{0A 1B}", THexStop::BadDigit, 1, 3,
       "Invalid tree text: character ' ' at offset 3 is not a hex digit"},  // spaces are not breaks
      {"{{0A}", THexStop::BadDigit, 0, 1,
       "Invalid tree text: character '{' at offset 1 is not a hex digit"},  // one brace only
      {"{\x07}", THexStop::BadDigit, 0, 1,
       "Invalid tree text: character 0x7 at offset 1 is not a hex digit"},
      {"{0A1}", THexStop::OddDigits, 1, 4,
       "Invalid tree text: odd number of hex digits before the closing brace at offset 4"},
      {"{0A1\r\n}", THexStop::OddDigits, 1, 6,
       "Invalid tree text: odd number of hex digits before the closing brace at offset 6"},
      {"{0A1B", THexStop::Unclosed, 2, 5,
       "Invalid tree text: no closing brace before the end at offset 5"},
      {"{0A1", THexStop::Unclosed, 1, 4,
       "Invalid tree text: no closing brace before the end at offset 4"},
      {std::string("{0A\0}", 5), THexStop::Unclosed, 1, 3,
       "Invalid tree text: no closing brace before the end at offset 3"},  // a NUL ends the text
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    const TDecoded d = Decode(row.Text);
    EXPECT_EQ(d.Result.Stop, row.Stop);
    EXPECT_EQ(d.Result.Bytes, row.Bytes);
    EXPECT_EQ(d.Result.Offset, row.Offset);
    EXPECT_EQ(DescribeHexStop(d.Result, row.Text), row.Message);
  }
}

// Whole chunks run through vector code where the processor has it; each test runs with and
// without.
class HexCodecChunks : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Previous = SetVectorInstructions(GetParam()); }
  void TearDown() override { SetVectorInstructions(Previous); }
  bool Previous = true;
};

INSTANTIATE_TEST_SUITE_P(VectorOrNot, HexCodecChunks, ::testing::Bool());

// Every length up to three chunks and a long one, against a byte-by-byte rendering.
TEST_P(HexCodecChunks, EncodingAgreesWithAPlainRendering) {
  std::mt19937 random(3);
  for (size_t size : {0, 1, 2, 31, 32, 33, 63, 64, 65, 95, 96, 97, 1000}) {
    Bytes input(size);
    for (auto& b : input) b = static_cast<uint8_t>(random());
    for (bool breaks : {true, false}) {
      std::string expected = "{";
      for (size_t i = 0; i < size; ++i) {
        if (breaks && size >= 32 && i % 32 == 0) expected += "\r\n";
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", input[i]);
        expected += digits;
      }
      expected += "}";
      EXPECT_EQ(HexText(input.data(), size, breaks), expected) << size << " " << breaks;
    }
  }
}

// Line breaks and bad characters at every position check the hand-over from whole chunks to
// the character-wise path.
TEST_P(HexCodecChunks, LongInputsAgreeWithTheCharacterWisePath) {
  std::mt19937 random(7);
  Bytes input(1000);
  for (auto& b : input) b = static_cast<uint8_t>(random());
  for (bool breaks : {true, false}) {
    const std::string text = HexText(input.data(), input.size(), breaks);
    EXPECT_EQ(Decode(text).Content, input);

    std::string scattered;
    for (char c : text) {
      scattered += c;
      if (random() % 5 == 0) scattered += random() % 2 ? "\n" : "\r";
    }
    const TDecoded d = Decode(scattered);
    EXPECT_EQ(d.Result.Stop, THexStop::Closed);
    EXPECT_EQ(d.Content, input);
  }
  const std::string text = HexText(input.data(), 100, true);
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n' || text[i] == '{') continue;
    std::string bad = text;
    bad[i] = 'x';
    const TDecoded d = Decode(bad);
    ASSERT_EQ(d.Result.Stop, THexStop::BadDigit) << i;
    ASSERT_EQ(d.Result.Offset, i);
    ASSERT_EQ(d.Content,
              Bytes(input.begin(), input.begin() + static_cast<ptrdiff_t>(d.Content.size())));
  }
}

}  // namespace
