//===- tests/text/JsonFormTest.cpp - Tree streams to JSON and back, byte for byte -===//
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Treecoll.h"
#include "host/Classes.h"
#include "support/AllKindsNode.h"
#include "support/FileBytes.h"
#include "support/SampleTrees.h"
#include "text/HexCodec.h"
#include "text/JsonFormParts.h"

namespace {

using namespace Treecoll;
namespace fs = std::filesystem;

using quorvel_test::FileBytes;

// The result is dereferenced without a check, so `Hex` must be well-formed pairs of digits; the
// callers pass literals.
std::string Bytes(std::string_view Hex) {
  return *jsonform::BytesOfHex(Hex);
}

std::string StreamOf(TTreeCollection* Root) {
  host::TMemoryStream stream;
  WriteCollectionToStream(Root, &stream);
  return stream.DataString();
}

// Both sides are compared as hex, so a mismatch prints as readable digits rather than raw bytes.
// `What` names the input in the failure message, and the JSON printed beside it tells which
// direction went wrong. An exception from either conversion is not caught here and ends the
// calling test.
void ExpectRoundTrip(const std::string& Stream, const std::string& What) {
  const std::string json = TreeStreamToJson(Stream);
  EXPECT_EQ(jsonform::HexOf(JsonToTreeStream(json)), jsonform::HexOf(Stream)) << What << "\n"
                                                                              << json;
}

TEST(JsonForm, WorkedExampleReadsAsItsTreeAndComesBack) {
  const std::string stream =
      FileBytes(fs::path(QUORVEL_FIXTURES) / "stream/worked-example-199.bin");
  const std::string json = TreeStreamToJson(stream);
  // 155 is the length of the literal below, up to the brace that opens the first child. The two
  // must change together. The excerpt pins the indentation and the order of the keys, which the
  // round trip alone would not notice.
  EXPECT_EQ(json.substr(0, 155),
            "{\n"
            "  \"properties\": [\n"
            "    {\"name\": \"Caption\", \"tag\": \"string\", \"value\": \"R\"},\n"
            "    {\"name\": \"Weight\", \"tag\": \"integer\", \"value\": 1}\n"
            "  ],\n"
            "  \"children\": [\n"
            "    {");
  EXPECT_NE(json.find("\"class\": \"TSampleNode\""), std::string::npos);
  EXPECT_EQ(JsonToTreeStream(json), stream);
}

// Every tree vector the suites keep, and every stream the fuzzers found, comes back exactly
// when it is well formed.
TEST(JsonForm, EveryWellFormedFixtureComesBackByteForByte) {
  const fs::path root(QUORVEL_FIXTURES);
  for (const char* name : {"stream/root-alone-8.bin", "stream/root-one-child-33.bin",
                           "stream/worked-example-199.bin", "text/sample.stream"}) {
    // `FileBytes` returns an empty string for an absent file, and `TreeStreamToJson` throws on an
    // empty stream, so a lost fixture fails the test instead of passing unnoticed.
    ExpectRoundTrip(FileBytes(root / name), name);
  }
  const std::string text = FileBytes(root / "text/sample.tree");
  // The decoder writes through a bare pointer, so the string needs its full capacity beforehand.
  // The call in the next statement finishes before `resize` cuts the string to the bytes actually
  // decoded.
  std::string decoded(hexcodec::DecodedCapacity(text), '\0');
  decoded.resize(hexcodec::DecodeHexText(text, reinterpret_cast<uint8_t*>(decoded.data())).Bytes);
  ExpectRoundTrip(decoded, "text/sample.tree");
  for (const auto& entry : fs::directory_iterator(root / "regress/tree_stream")) {
    const std::string stream = FileBytes(entry.path());
    try {
      // A trial run whose result is dropped: it only sorts out the streams that are refused. Any
      // exception of another type still fails the test, so a malformed stream has to be refused
      // with `ETreeCollectionError`.
      TreeStreamToJson(stream);
    } catch (const ETreeCollectionError&) {
      continue;  // not well formed
    }
    ExpectRoundTrip(stream, entry.path().filename().string());
  }
}

TEST(JsonForm, EveryPropertyKindComesBack) {
  // `Add` below finds the class by its registered name, so registration comes first.
  host::RegisterClass(quorvel_test::TAllKindsNode::StaticClass());
  quorvel_test::TAllKindsNode root(nullptr);
  // 300 characters are more than the one-byte length of a short string can count (255), so the
  // caption needs a longer string form.
  root.SetCaption(std::string(300, 'L'));
  // Stored in one byte, -3 is 256 - 3 = 253, the unsigned value expected in the JSON below.
  root.FByte = -3;
  root.FWord = 65535;
  root.FLong = -7;
  // 0.1 has no finite binary expansion, so its decimal text must carry enough digits to give back
  // the very same bytes.
  root.FExtended = 0.1L;
  root.FDouble = -2.5;
  root.FShort = "short";
  root.FColors = {quorvel_test::TKindsColor::kcRed, quorvel_test::TKindsColor::kcBlue};
  root.GetDetail()->FLabel = "detail";
  root.GetLines()->Add("one");
  root.GetLines()->Add("two");
  auto* item = static_cast<quorvel_test::TKindsItem*>(root.GetItems()->Add());
  item->FName = "item";
  // The root's class name is not part of its stream, so this child is what puts `"class":
  // "TAllKindsNode"` into the JSON.
  root.Add("child", "TAllKindsNode");
  const std::string stream = StreamOf(&root);
  const std::string json = TreeStreamToJson(stream);
  for (const char* shown : {"\"tag\": \"set\", \"value\": [\"kcRed\", \"kcBlue\"]",
                            "\"tag\": \"float\", \"value\": \"-2.5\"", "\"tag\": \"object\"",
                            "\"tag\": \"collection\"", "\"tag\": \"word\", \"value\": 65535",
                            "\"tag\": \"byte\", \"value\": 253", "\"class\": \"TAllKindsNode\""}) {
    EXPECT_NE(json.find(shown), std::string::npos) << shown << "\n" << json;
  }
  EXPECT_EQ(JsonToTreeStream(json), stream);
}

// Bytes that no reading names exactly are carried as they are.
TEST(JsonForm, OddBytesAreCarriedAsTheyAre) {
  struct TCase {
    const char* What;
    const char* Stream;
    const char* Shown;
  };
  // Each stream starts with its body length. In "no list body" that is 0D, 13 bytes: 3 for the
  // name "X", 4 for the end offset 0B and 4 of value reach offset 11, and the 2 bytes left over
  // appear as "rest". Changing a row means working out both the length and the end offset again.
  const TCase cases[] = {
      {"empty body", "00000000", "{}"},
      {"negative body length", "FEFFFFFF", "\"bodyLength\": -2"},
      {"negative child count", "04000000FFFFFFFF", "\"count\": -1"},
      {"no list body", "0D0000000601580B000000000000000000", "\"rest\": \"0000\""},
      {"bytes after the root", "0400000000000000ABCD", "\"trailing\": \"ABCD\""},
      {"string that is no UTF-8", "0E0000000601580A00000006018000000000", "\"bytes\""},
      {"string in a non-writer form", "110000000601580D0000000C010000004100000000", "\"bytes\""},
      {"NaN float", "150000000601581100000000000000000000C0FF7F00000000", "\"bytes\""},
      {"one-byte zero", "0C000000060158080000000000000000", "\"string\", \"value\": \"\""},
      {"nil", "0C000000060158080000000D00000000", "\"nil\""},
      {"class name in non-writer form", "0E0000000100000006000400000000000000", "\"classBytes\""},
  };
  for (const TCase& c : cases) {
    const std::string stream = Bytes(c.Stream);
    std::string json;
    // Caught per row, so that one refused stream is reported by name and the remaining rows still
    // run.
    try {
      json = TreeStreamToJson(stream);
    } catch (const ETreeCollectionError& e) {
      ADD_FAILURE() << c.What << ": " << e.what();
      continue;
    }
    EXPECT_NE(json.find(c.Shown), std::string::npos) << c.What << "\n" << json;
    // The hex is compared with the literal itself, so rows must use capital digits as `HexOf`
    // does.
    EXPECT_EQ(jsonform::HexOf(JsonToTreeStream(json)), c.Stream) << c.What;
  }
}

TEST(JsonForm, MalformedStreamsAreRefusedWithTheirOffset) {
  struct TCase {
    const char* Stream;
    const char* Message;
  };
  // The first row promises 5 bytes but only 2 follow its length. The second has a body of 8 bytes
  // with a child count of 1, and at offset 8 the byte AA stands where the tag of the class name
  // belongs.
  const TCase cases[] = {
      {"050000000000",
       "Invalid tree stream: the body length 5 exceeds the 2 bytes left in its "
       "frame (stream offset 0)"},
      {"0800000001000000AA000000",
       "Invalid tree stream: a child's class name is missing or is no string value (stream "
       "offset 8)"},
  };
  for (const TCase& c : cases) {
    try {
      TreeStreamToJson(Bytes(c.Stream));
      // Reached only when nothing was thrown; without it an accepted stream would pass.
      ADD_FAILURE() << c.Stream;
    } catch (const ETreeCollectionError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  EXPECT_THROW(TreeStreamToJson(""), ETreeCollectionError);
}

// JSON that a person may have edited: the byte lengths and end offsets follow the content.
TEST(JsonForm, EditedJsonGetsItsLengthsWorkedOut) {
  const std::string json = R"({"properties": [{"name": "Caption", "tag": "string", "value": "R"},
    {"name": "Weight", "tag": "integer", "value": 1}],
    "children": [{"class": "TSampleNode", "properties": [
      {"name": "Caption", "tag": "string", "value": "A"},
      {"name": "Weight", "tag": "integer", "value": 2}],
      "children": [{"class": "TSampleNode", "properties": [
        {"name": "Caption", "tag": "string", "value": "D"},
        {"name": "Weight", "tag": "integer", "value": 4}], "children": []}]},
     {"class": "TSampleNode", "properties": [
      {"name": "Caption", "tag": "string", "value": "B"},
      {"name": "Weight", "tag": "integer", "value": 3}], "children": []}]})";
  EXPECT_EQ(JsonToTreeStream(json),
            FileBytes(fs::path(QUORVEL_FIXTURES) / "stream/worked-example-199.bin"));
}

TEST(JsonForm, BadJsonSaysWhere) {
  struct TCase {
    const char* Json;
    size_t Line, Column;
    const char* Start;
  };
  // Lines and columns count from 1, and the position is where the parser stood when it objected. A
  // bad string is reported at its closing quote: "ABC" fills columns 10 to 14 and gives 14. The
  // number 256 fills columns 55 to 57 but gives 58, since only the next character ends it. Text
  // that stops early gives the column after its last character.
  const TCase cases[] = {
      {"{\"properties\": [\n  {\"name\": \"A\",, }]}", 2, 16, "Invalid tree JSON: parse error"},
      {"{\"children\": [],\n \"properties\": []}", 2, 13,
       "Invalid tree JSON: \"properties\" is out of the order"},
      {"{\"children\": [{\"properties\": []}]}", 1, 27,
       "Invalid tree JSON: a child needs its \"class\" first"},
      {"{\"properties\": [{\"name\": \"A\", \"tag\": \"byte\", \"value\": 256}]}", 1, 58,
       "Invalid tree JSON: a \"byte\" lies between 0 and 255"},
      {"{\"properties\": [{\"name\": \"A\", \"tag\": \"wide\"}]}", 1, 43,
       "Invalid tree JSON: \"wide\" is no value tag"},
      {"{\"rest\": \"ABC\"}", 1, 14, "Invalid tree JSON: hex bytes must be pairs"},
      {"{\"Children\": []}", 1, 11, "Invalid tree JSON: \"Children\" is no key of a node"},
      {"{\"properties\": []", 1, 18, "Invalid tree JSON: parse error"},
  };
  for (const TCase& c : cases) {
    try {
      JsonToTreeStream(c.Json);
      ADD_FAILURE() << c.Json;
    } catch (const EJsonFormError& e) {
      // `rfind` from position 0 can match only at the start, so this is a prefix test that leaves
      // the rest of the message open.
      EXPECT_EQ(std::string(e.what()).rfind(c.Start, 0), 0u) << e.what();
      EXPECT_EQ(e.Line(), c.Line) << c.Json << ": " << e.what();
      EXPECT_EQ(e.Column(), c.Column) << c.Json << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.Line)), std::string::npos)
          << e.what();
    }
  }
}

// A node's kept record reads as a property of the JSON form, and a property sets one.
TEST(JsonForm, ARecordAloneReadsAndWritesAsInATree) {
  struct TCase {
    TKeptRecord Record;
    const char* Json;
  };
  // The bytes FE FF are little-endian, 0xFFFE = 65534. "Colors" passes its size because a plain
  // literal would end at the zero byte, and its literal is split because `\x01a` would read as a
  // single escape.
  const TCase cases[] = {
      {{"Zeta", std::string("\xFE\xFF", 2)}, R"({"name": "Zeta", "tag": "word", "value": 65534})"},
      {{"Alpha", "\x06\x02hi"}, R"({"name": "Alpha", "tag": "string", "value": "hi"})"},
      {{"Colors", std::string("\x0B\x06\x01"
                              "a\x00",
                              5)},
       R"({"name": "Colors", "tag": "set", "value": ["a"]})"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(RecordToJson(c.Record), c.Json);
    const TKeptRecord back = RecordFromJson(c.Json);
    EXPECT_EQ(back.Name, c.Record.Name);
    EXPECT_EQ(back.Value, c.Record.Value) << c.Json;
  }
  EXPECT_THROW(RecordFromJson(R"({"name": "X", "tag": "byte", "value": -1})"), EJsonFormError);
}

// Neither direction recurses per level: a chain of a million nodes converts both ways.
TEST(JsonForm, MillionDeepChainConvertsBothWays) {
  constexpr int kDepth = 1'000'000;
  // Every body of a chain runs to the end of the stream: a child count of 1, the class name
  // and the child, down to a last node without children.
  std::string stream;
  // Remembers where each length stands, as none is known until the whole chain is written.
  std::vector<size_t> lengthAt;
  for (int i = 0; i <= kDepth; ++i) {
    lengthAt.push_back(stream.size());
    stream.append(4, '\0');
    // 0F is 15, the length of "TTreeCollection". Each level takes 4 + 4 + 2 + 15 = 25 bytes and
    // the last node 8, so the stream has 25,000,008 bytes and its lengths fit an `int32_t`.
    stream +=
        i < kDepth ? Bytes("01000000") + '\x06' + '\x0F' + "TTreeCollection" : Bytes("00000000");
  }
  for (const size_t at : lengthAt) {
    std::string length;
    // The 4 taken off are the length field itself; the last node gets 8 - 4 = 4, just its child
    // count. Replacing 4 bytes by 4 keeps the later offsets valid.
    jsonform::AppendInt32(length, static_cast<int32_t>(stream.size() - at - 4));
    stream.replace(at, 4, length);
  }
  const std::string json = TreeStreamToJson(stream);
  EXPECT_EQ(JsonToTreeStream(json), stream);
}

}  // namespace
