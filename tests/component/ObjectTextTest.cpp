//===- component/ObjectTextTest.cpp - Binary and text forms, resource headers ===//
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "component/StreamVariants.h"
#include "host/Classes.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/ByteOrder.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"
#include "support/ExpectThrowMsg.h"

using namespace host;
using component_test::Contents;
using component_test::Convert;
using component_test::Fill;
using component_test::Fixture;
using component_test::ForEachStream;

namespace {

// Converts object images to text and back and checks the bytes on both sides, then does the same
// for the resource header that can precede an image. ToText and ToBinary are the two directions,
// and OnePropertyImage builds the smallest image around one value, so a row of a table needs only
// the value and its text. Comparing images instead of values makes the checks exact to the bit,
// which also works for NaN. Damaged images and malformed texts are checked by exception type and
// message. Larger cases come from fixtures that pair a text with its image.
std::string ToText(const std::string& Binary) {
  return Convert(ObjectBinaryToText, Binary);
}

std::string ToBinary(const std::string& Text) {
  return Convert(ObjectTextToBinary, Text);
}

// The image of an object "T" with the one property `Name`, whose value `WriteValue` writes.
template <class F>
std::string OnePropertyImage(const char* Name, F&& WriteValue) {
  TMemoryStream image;
  {
    // The calls follow the order of the format: signature, class name, empty object name, property
    // name, value, then the ends of the property list and of the child list. With a property name
    // of one letter the value starts at byte 9: 4 + 2 + 1 + 2. WriteValue must write exactly one
    // value.
    TWriter writer(&image, 4096);
    writer.WriteSignature();
    writer.WriteStr("T");
    writer.WriteStr("");
    writer.WriteStr(Name);
    WriteValue(writer);
    writer.WriteListEnd();
    writer.WriteListEnd();
    // The writer buffers its output, so without this the stream would still lack bytes when
    // Contents reads it.
    writer.FlushBuffer();
  }
  return Contents(image);
}

std::string Replace(std::string Text, const std::string& From, const std::string& To) {
  // The search goes on behind the inserted text, so a replacement that contains From is not
  // replaced again. From must not be empty, since an empty string is found at each position.
  for (size_t at = 0; (at = Text.find(From, at)) != std::string::npos; at += To.size()) {
    Text.replace(at, From.size(), To);
  }
  return Text;
}

// all_values.txt holds every value form, headers with each flag, nested lists and
// collections; all_values.bin is its image.
TEST(ObjectText, EveryValueFormConvertsBothWaysExactly) {
  const std::string text = Fixture("all_values.txt");
  const std::string binary = Fixture("all_values.bin");
  // The conversion is repeated for each kind of stream the helper supplies, so it may not depend
  // on how one of them delivers its bytes. Kind names the stream in a failure.
  ForEachStream(binary, [&](TStream& In, const char* Kind) {
    SCOPED_TRACE(Kind);
    TMemoryStream out;
    ObjectBinaryToText(&In, &out);
    EXPECT_EQ(Contents(out), text);
  });
  ForEachStream(text, [&](TStream& In, const char* Kind) {
    SCOPED_TRACE(Kind);
    TMemoryStream out;
    ObjectTextToBinary(&In, &out);
    EXPECT_EQ(Contents(out), binary);
  });
}

TEST(ObjectText, ReadingTakesAnyLineEndIndentationAndKeywordCase) {
  const std::string text = Fixture("all_values.txt");
  const std::string binary = Fixture("all_values.bin");
  EXPECT_EQ(ToBinary(Replace(text, "\r\n", "\n")), binary);
  EXPECT_EQ(ToBinary(Replace(text, "\r\n", "\r")), binary);
  // Only indented lines change here; a line starting in the first column keeps its "\r\n", so the
  // text mixes line ends. The inner replacement hits each "end", not just the keyword, so the
  // fixture must not use these letters in a name or string.
  EXPECT_EQ(ToBinary(Replace(Replace(text, "\r\n  ", "\n\t"), "end", "END")), binary);
  // The text an independent implementation of the host library wrote for the same image.
  EXPECT_EQ(ToBinary(Fixture("peer_values_fpc.txt")), Fixture("peer_values.bin"));
}

TEST(ObjectText, StringsAreQuotedAndSplitAsTheHostWritesThem) {
  // Lines are cut by characters of the value, not by their length in the text. In the last row 63
  // x and a tab fill the first line with 64, a tab, y and 62 z fill the second, and the remaining
  // 8 of the 70 z form the third. A value that needs several lines starts on a line of its own.
  const struct {
    const char* Why;
    std::string Value;
    std::string Text;
  } rows[] = {
      {"quote and control characters as codes", "a'b\tc", "'a'#39'b'#9'c'"},
      {"only codes", std::string("\0\x01", 2), "#0#1"},
      {"8-bit bytes stay as they are", "\xC3\xA9", "'\xC3\xA9'"},
      {"64 characters stay on the line", std::string(64, 'x'), "'" + std::string(64, 'x') + "'"},
      {"65 characters go to lines of 64", std::string(65, 'x'),
       "\r\n    '" + std::string(64, 'x') + "' +\r\n    'x'"},
      {"a code may end a line", std::string(63, 'x') + "\t\ty" + std::string(70, 'z'),
       "\r\n    '" + std::string(63, 'x') + "'#9 +\r\n    #9'y" + std::string(62, 'z') +
           "' +\r\n    'zzzzzzzz'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    // The image comes from the writer and not from the text, so each direction is checked against
    // an independent result.
    const std::string image =
        OnePropertyImage("S", [&](TWriter& Writer) { Writer.WriteString(row.Value); });
    const std::string text = "object T\r\n  S = " + row.Text + "\r\nend\r\n";
    EXPECT_EQ(ToText(image), text);
    EXPECT_EQ(ToBinary(text), image);
  }
}

TEST(ObjectText, WideStringsKeepTheirFormThroughTheText) {
  // A code above 127 marks a wide string, also when only a later part needs the wide form.
  for (const char* value : {"#141'x' +\r\n    #411", "'w'#9786", "#233"}) {
    SCOPED_TRACE(value);
    const std::string image = ToBinary(std::string("object A\r\n  S = ") + value + "\r\nend\r\n");
    // Nine bytes come before the value: the signature (4), "A" and "S" with their length bytes (2
    // each) and the empty object name (1). Byte 9 is therefore the tag.
    EXPECT_EQ(image[9], '\x12') << "vaWString";
    // The text may spell the string differently from the input, for instance by joining its parts,
    // so only the images are compared.
    EXPECT_EQ(ToBinary(ToText(image)), image);
  }
}

// quoted_high_bytes.txt joins raw bytes above 127 with character codes; its image is what an
// independent implementation of the host library makes of it: each byte one character.
TEST(ObjectText, QuotedBytesOfAWideStringAreCharactersOfTheCodePage) {
  const std::string image = Fixture("quoted_high_bytes.bin");
  EXPECT_EQ(ToBinary(Fixture("quoted_high_bytes.txt")), image);
  // The image holds characters and no longer raw bytes, so its text need not look like the
  // fixture, but it has to lead to the same image.
  EXPECT_EQ(ToBinary(ToText(image)), image);
}

TEST(ObjectText, FloatsUseTheFewestDigitsThatGiveTheValueBack) {
  // The rows cover both sides of the change to an exponent: 0.00001 and 123456789012345.0 are
  // written plainly, 1E-6 and 1E15 are not. The last row relies on a long double with a 64-bit
  // mantissa; a narrower type would give other digits.
  const struct {
    long double Value;
    const char* Text;
  } rows[] = {
      // Whole values keep a fraction, so that the text gives back a float.
      {0, "0.0"},
      {1.5L, "1.5"},
      {-2, "-2.0"},
      {0.00001L, "0.00001"},
      {1e-6L, "1E-6"},
      {1e15L, "1E15"},
      {123456789012345.0L, "123456789012345.0"},
      {0.1L, "0.1"},
      {1.0L / 3, "0.33333333333333333334"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    const std::string image =
        OnePropertyImage("F", [&](TWriter& Writer) { Writer.WriteFloat(row.Value); });
    const std::string text = std::string("object T\r\n  F = ") + row.Text + "\r\nend\r\n";
    EXPECT_EQ(ToText(image), text);
    EXPECT_EQ(ToBinary(text), image);
  }
  // A double stored as extended keeps every bit through the text.
  const std::string image = OnePropertyImage(
      "F", [](TWriter& Writer) { Writer.WriteFloat(static_cast<long double>(0.1)); });
  // 0.1 widened from double is not the same number as 0.1L, so its text needs more digits than
  // "0.1". Only the bits are compared, not the digits chosen.
  EXPECT_EQ(ToBinary(ToText(image)), image);
}

// float_classes.bin holds a value of every class of float (zeros, normals, the extremes,
// denormals, infinities, NaNs) in each float form; float_classes.txt is its text. Through the
// text and back every value keeps its bits; a double comes back as the extended that holds it.
TEST(ObjectText, EveryClassOfFloatKeepsItsBitsThroughTheText) {
  const std::string binary = Fixture("float_classes.bin");
  const std::string text = Fixture("float_classes.txt");
  EXPECT_EQ(ToText(binary), text);
  EXPECT_EQ(ToBinary(text), binary);

  using L = std::numeric_limits<long double>;
  using D = std::numeric_limits<double>;
  // The last entry is the smallest normal value less the smallest denormal, which is the largest
  // denormal. Together with denorm_min it marks both ends of that range.
  const long double specials[] = {L::infinity(),   -L::infinity(),  L::quiet_NaN(),
                                  -L::quiet_NaN(), L::denorm_min(), L::min() - L::denorm_min()};
  for (long double value : specials) {
    // The cast serves the message alone; both denormals are too small for a double and appear
    // there as 0.
    SCOPED_TRACE(static_cast<double>(value));
    const std::string image =
        OnePropertyImage("F", [&](TWriter& Writer) { Writer.WriteFloat(value); });
    // Images are compared because a NaN is not equal to itself, and because the sign of a NaN
    // shows only in its bytes.
    EXPECT_EQ(ToBinary(ToText(image)), image);
  }
  for (double value : {D::denorm_min(), -D::infinity(), D::quiet_NaN()}) {
    SCOPED_TRACE(value);
    const std::string back = ToBinary(
        ToText(OnePropertyImage("F", [&](TWriter& Writer) { Writer.WriteDouble(value); })));
    // The expected image uses WriteFloat although the value went in through WriteDouble: the text
    // has no double form, so the way back yields an extended.
    EXPECT_EQ(back, OnePropertyImage("F", [&](TWriter& writer) { writer.WriteFloat(value); }));
  }
  // The host's words are read where an independent implementation writes them, signed, and
  // so are the 21 digits it writes for a denormal.
  EXPECT_EQ(ToBinary("object T\n  F = +Inf\nend\n"),
            OnePropertyImage("F", [](TWriter& writer) { writer.WriteFloat(L::infinity()); }));
  EXPECT_EQ(ToBinary("object T\n  F =  3.64519953188247460253E-4951\nend\n"),
            OnePropertyImage("F", [](TWriter& writer) { writer.WriteFloat(L::denorm_min()); }));
  // Other words stay identifiers: a component may be named Nan.
  EXPECT_EQ(ToBinary("object T\n  F = Nan\nend\n"),
            OnePropertyImage("F", [](TWriter& writer) { writer.WriteIdent("Nan"); }));
}

TEST(ObjectText, DamagedImagesRaiseTheReadError) {
  const std::string binary = Fixture("all_values.bin");
  // Every cut of a valid image fails cleanly.
  for (size_t length = 0; length < binary.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_THROW(ToText(binary.substr(0, length)), EReadError);
  }
  // The byte strings need explicit lengths because they contain zero bytes. In the collection row,
  // tag 0x0E is followed by the integer 5 (0x02, 0x05) and then by 0x00 where an item's list would
  // have to open with 0x01. The nesting rows never close what they open, so the limit has to raise
  // before the data runs out.
  const struct {
    const char* Why;
    std::string Bytes;
    std::string Message;
  } rows[] = {
      {"no signature", "TPF1", SInvalidImage},
      {"unknown value tag", std::string("TPF0\x01T\x00\x01P\x17\x00\x00", 12), SInvalidImage},
      {"collection item without its list",
       std::string("TPF0\x01T\x00\x01P\x0E\x02\x05\x00\x00\x00", 15), SInvalidImage},
      {"lists nested too deeply",
       std::string("TPF0\x01T\x00\x01P", 9) + std::string(MaxFilerNesting + 1, '\x01'),
       Format(SNestingTooDeep, {MaxFilerNesting})},
      {"components nested too deeply",
       "TPF0" +
           [] {
             std::string s;
             // The loop includes MaxFilerNesting itself and so opens one component more than
             // allowed. Each is a class name, an empty name and an empty property list, which
             // places the next one among its children.
             for (int i = 0; i <= MaxFilerNesting; ++i) s += std::string("\x01T\x00\x00", 4);
             return s;
           }(),
       Format(SNestingTooDeep, {MaxFilerNesting})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    EXPECT_THROW_MSG(ToText(row.Bytes), EReadError, row.Message);
  }
}

TEST(ObjectText, MalformedTextRaisesTheParserErrorWithItsLine) {
  const struct {
    const char* Why;
    std::string Text;
    std::string Message;
  } rows[] = {
      {"empty text", "", "object expected on line 1"},
      {"no object keyword", "thing A: T\r\nend\r\n", "object expected on line 1"},
      {"missing class name", "object A:\r\nend", "Identifier expected on line 2"},
      {"end missing", "object A: T\r\n  Tag = 1\r\n", "Identifier expected on line 3"},
      {"child end missing", "object A: T\r\n  object B: T\r\nend\r\n", "object expected on line 4"},
      {"missing '='", "object A: T\n  Tag 1\nend\n", "'=' expected on line 2"},
      {"no value", "object A: T\n  Tag = )\nend\n", "Invalid property value on line 2"},
      {"bad hex digit", "object A: T\n  D = {\n    0G}\nend\n", "Invalid binary value on line 3"},
      {"odd number of hex digits", "object A: T\n  D = {012}\nend\n",
       "Invalid binary value on line 2"},
      {"binary not closed", "object A: T\n  D = {00\n", "Invalid binary value on line 3"},
      {"string not closed", "object A: T\n  S = 'abc\nend\n", "Invalid string constant on line 2"},
      {"list not closed", "object A: T\n  L = (\n  1\n", "Invalid property value on line 4"},
      {"collection item without end", "object A: T\n  C = <\n  item\n  >\nend\n",
       "Identifier expected on line 4"},
      {"string joined to a number", "object A: T\n  S = 'a' + 1\nend\n",
       "String expected on line 2"},
      {"integer out of range", "object A: T\n  I = 99999999999999999999\nend\n",
       "Number expected on line 2"},
      {"an end too many", "object A: T\nend\nend\n", "End of text expected on line 3"},
      {"a second object", "object A: T\nend\nobject B: T\nend\n", "End of text expected on line 3"},
      {"lists nested too deeply", "object A: T\n  L = " + std::string(MaxFilerNesting + 1, '('),
       Format(SParseError, {Format(SNestingTooDeep, {MaxFilerNesting}), 2})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    // The whole message is compared, so a wrong line number fails the row as well.
    EXPECT_THROW_MSG(ToBinary(row.Text), EParserError, row.Message);
  }
}

TEST(ResourceHeader, IsWrittenWithTheUpperCaseNameAndTheImageSize) {
  TMemoryStream stream;
  int64_t fixup = 0;
  stream.WriteResourceHeader("TForm1", fixup);
  // The value is the position just behind the header: 3 bytes of type, 6 of name, a zero byte, 2
  // of flags and 4 of size make 16.
  EXPECT_EQ(fixup, 16);
  stream.WriteBuffer("abcde", 5);
  // Only now is the size known: the end of the stream less the stored position, 21 - 16 = 5. It
  // goes into the four bytes before that position, low byte first, and the stream then has to
  // stand at its end again so that writing can go on.
  stream.FixupResourceHeader(fixup);
  EXPECT_EQ(stream.GetPosition(), 21);
  EXPECT_EQ(Contents(stream),
            std::string("\xFF\x0A\x00TFORM1\x00\x30\x10\x05\x00\x00\x00", 16) + "abcde");
  // Names are cut to 63 bytes.
  TMemoryStream longName;
  longName.WriteResourceHeader(std::string(100, 'n'), fixup);
  // The other parts of the header take 3 + 1 + 2 + 4 = 10 bytes, whatever the name.
  EXPECT_EQ(fixup, 63 + 10);
}

TEST(ResourceHeader, ReadingSkipsAValidHeaderAndRefusesOthers) {
  TMemoryStream stream;
  Fill(stream, std::string("\xFF\x0A\x00TFORM1\x00\x30\x10\x05\x00\x00\x00", 16) + "TPF0");
  stream.ReadResHeader();
  // The position is left on the first byte of the image, so a component can be read next. The size
  // field says 5 while 4 bytes follow, so the header is accepted without comparing the two.
  EXPECT_EQ(stream.GetPosition(), 16);
  // The rows break the header at successive places: its first byte, the type (0x0B for 0x0A), the
  // end of the name, and the size, of which one byte of four is present. The name of 300
  // characters has no end either, though more bytes are there to read.
  const struct {
    const char* Why;
    std::string Bytes;
  } rows[] = {
      {"empty", ""},
      {"a bare image", "TPF0"},
      {"another resource type", std::string("\xFF\x0B\x00N\x00\x30\x10\0\0\0\0", 11)},
      {"name without its end", std::string("\xFF\x0A\x00NAME", 7)},
      {"name longer than any header", std::string("\xFF\x0A\x00", 3) + std::string(300, 'N')},
      {"size cut short", std::string("\xFF\x0A\x00N\x00\x30\x10\0", 8)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    TMemoryStream bad;
    Fill(bad, row.Bytes);
    // Here the type is EInvalidImage, also when the stream simply ends too early, whereas a cut
    // object image raises EReadError.
    EXPECT_THROW_MSG(bad.ReadResHeader(), EInvalidImage, SInvalidImage);
  }
}

TEST(ResourceHeader, TextToResourceAndBackKeepsTheText) {
  const std::string text = Fixture("all_values.txt");
  const std::string resource = Convert(ObjectTextToResource, text);
  const std::string binary = Fixture("all_values.bin");
  // The conversion is given no name, so TFORM1 has to come from the text itself. These 12 bytes
  // stop before the size, which is added below.
  const std::string header("\xFF\x0A\x00TFORM1\x00\x30\x10", 12);
  uint8_t size[4];
  // The size is taken from the fixture's length, so the fixture can grow without a change here. It
  // is stored low byte first, as the format wants it on each platform.
  host::StoreLE32(size, static_cast<uint32_t>(binary.size()));
  EXPECT_EQ(resource, header + std::string(reinterpret_cast<char*>(size), 4) + binary);
  EXPECT_EQ(Convert(ObjectResourceToText, resource), text);
}

}  // namespace
