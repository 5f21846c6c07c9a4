//===- tests/tools/StreamWalkerTest.cpp - The class-free tree stream walker -===//
#include "tools/treecoll/StreamWalker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StreamBuilder.h"

namespace {

using namespace treecoll;
using namespace treecoll::testing;

// Records everything the walker reports: rows, and the outline as show prints it.
class TRecorder final : public TStreamVisitor {
 public:
  void row(const TStreamRow& Row) override { Rows.push_back(Row); }
  void node(unsigned Depth, std::string_view ClassName) override {
    Outline.push_back(std::to_string(Depth) + ":" + std::string(ClassName));
  }
  void property(std::string_view Path, std::string_view Value, TValueForm) override {
    std::string& line = Outline.back();
    line.append(" ").append(Path).append("=").append(Value);
  }
  std::vector<TStreamRow> Rows;
  std::vector<std::string> Outline;
};

std::string walkError(const std::string& Stream) {
  TRecorder recorder;
  try {
    walkTreeStream(Stream, recorder);
  } catch (const TWalkError& e) {
    return e.what();
  }
  return "no error";
}

const std::string kFloatMinus2_5("\0\0\0\0\0\0\0\xA0\0\xC0", 10);

TEST(StreamWalker, DecodesEveryValueFormByItsTagOrWidth) {
  const std::string stream =
      TBody()
          .record("Alpha", tag(0x0B) + str("fsBold") + str("fsItalic") + tag(0))
          .record("Big", tag(0x0C) + int32(3) + "xyz")
          .record("Empty", tag(0))
          .record("Flag", "\x01")
          .record("Font", tag(0x09) + TBody().record("Size", int32(12)).framed())
          .record("Items", tag(0x0E) + int32(2) + TBody().record("Name", str("a")).framed() +
                               TBody().record("Name", str("b")).framed())
          .record("Lines", tag(0x09) + frame(int32(2) + str("x") + tag(0)))
          .record("Nothing", "\x0D")
          .record("NoSet", tag(0x0B) + tag(0))
          .record("Ratio", kFloatMinus2_5)
          .record("Small", "\xFE\xFF")
          .record("Tree",
                  tag(0x09) + frame(int32(1) + str("TNode") +
                                    TBody().record("Caption", str("c")).raw(int32(0)).framed()))
          .record("Weird", "\x01\x02\x03")
          .raw(int32(0))
          .framed();
  TRecorder recorder;
  walkTreeStream(stream, recorder);
  ASSERT_EQ(recorder.Outline.size(), 1u);  // the tree in Tree is part of the root's values
  EXPECT_EQ(recorder.Outline[0],
            "0: Alpha=[fsBold,fsItalic] Big=\"xyz\" Empty=\"\" Flag=1 Font.Size=12 "
            "Items[0].Name=\"a\" Items[1].Name=\"b\" Lines[0]=\"x\" Lines[1]=\"\" Nothing=nil "
            "NoSet=[] Ratio=-2.5 Small=65534 Tree[0].Caption=\"c\" Weird=(3 bytes)");
  std::vector<std::string> meanings;
  for (const auto& row : recorder.Rows) meanings.push_back(row.Meaning);
  for (const char* expected : {
           "Alpha value: set [fsBold,fsItalic]",
           "Big value: long string \"xyz\"",
           "Empty value: empty string (or 1-byte ordinal 0, False as a Boolean)",
           "Flag value: 1-byte ordinal 1 (True as a Boolean)",
           "Font value: an object (tag 09)",
           "body length of object Font: 14",
           "Items value: a collection (tag 0E)",
           "Items has 2 items",
           "body length of item Items[1]: 13",
           "object Lines has 2 strings",
           "string 1: \"\"",
           "Nothing value: nil (or 1-byte ordinal 13)",
           "NoSet value: empty set [] (or 2-byte ordinal 11)",
           "Ratio value: extended float -2.5",
           "Small value: 2-byte ordinal 65534 (-2 signed)",
           "object Tree has 1 child",
           "class name of node Tree.0: TNode",
           "Weird value: 3 bytes of an unknown form",
           "the root has no children",
       }) {
    EXPECT_NE(std::find(meanings.begin(), meanings.end(), expected), meanings.end()) << expected;
  }
  // Rows tile the stream: each starts where the one before ended.
  size_t at = 0;
  for (const auto& row : recorder.Rows) {
    EXPECT_EQ(row.Offset, at) << row.Meaning;
    at = row.Offset + row.Size;
  }
  EXPECT_EQ(at, stream.size());
}

TEST(StreamWalker, ReportsWhatTheReaderSkipsOrDrops) {
  const std::string leftover = frame(int32(0) + "\xAA\xBB") + "\xCC";
  TRecorder recorder;
  walkTreeStream(leftover, recorder);
  ASSERT_EQ(recorder.Rows.size(), 4u);
  EXPECT_EQ(recorder.Rows[2].Meaning,
            "2 bytes left in the body of the root, dropped by the reader");
  EXPECT_EQ(recorder.Rows[3].Meaning, "1 byte after the root object, not read");

  TRecorder empty;  // a body length of 0 or less leaves the object alone: no error
  walkTreeStream(int32(-3), empty);
  EXPECT_EQ(empty.Rows.at(0).Meaning,
            "body length of the root: -3 (empty: the reader leaves the object as it was)");
}

TEST(StreamWalker, DamagedStreamsNameTheFirstBadPart) {
  const struct {
    std::string stream;
    const char* error;
  } rows[] = {
      {"", "at stream offset 0: the stream is empty"},
      {"\x05", "at stream offset 0: the body length of the root runs past the end of the stream"},
      {int32(10) + "abc",
       "at stream offset 0: the body length of the root: 10 exceeds the 3 bytes left in the "
       "stream"},
      {TBody().record("A", int32(1)).framed(),  // a tree node needs its child count
       "at stream offset 15: the child count of the root runs past the end of the body of the "
       "root"},
      {frame(str("A") + int32(100) + int32(1) + int32(0)),
       "at stream offset 7: end offset 100 of A lies outside 7 to 15, the rest of the body of "
       "the root"},
      {frame(str("A") + int32(3) + int32(1) + int32(0)),  // the end offset points backwards
       "at stream offset 7: end offset 3 of A lies outside 7 to 15, the rest of the body of the "
       "root"},
      {frame(int32(2) + str("T") + frame(int32(0))),
       "at stream offset 19: the body of the root ends before the class name of node 1 (child 1 "
       "of 2)"},
      {TBody().record("A", int32(1)).raw(int32(1) + "\x07").framed(),
       "at stream offset 19: the class name of node 0 is no string value"},
      {TBody().record("A", int32(1)).raw(int32(1) + tag(0)).framed(),
       "at stream offset 19: the class name of node 0 is empty"},
      {frame(int32(1) + str("T") + int32(50) + int32(0)),
       "at stream offset 11: the body length of node 0: 50 exceeds the 4 bytes left in the body "
       "of the root"},
      {TBody().record("C", tag(0x0E) + int32(1) + frame(int32(7)) + "zz").raw(int32(0)).framed(),
       "at stream offset 24: 2 bytes between the end of the value and its end offset"},
  };
  for (const auto& row : rows) EXPECT_EQ(walkError(row.stream), row.error);
}

// A chain of a million nodes: the walk keeps its own stack and stays linear.
TEST(StreamWalker, WalksAChainOfAMillionNodes) {
  constexpr int32_t kNodes = 1'000'000;
  std::string stream;
  stream.reserve(11u * kNodes);
  for (int32_t i = 0; i < kNodes - 1; ++i) {
    stream += int32(4 + 11 * (kNodes - 1 - i));
    stream += int32(1);
    stream += str("T");
  }
  stream += int32(4) + int32(0);

  class TCounter final : public TStreamVisitor {
   public:
    void row(const TStreamRow& Row) override { Longest = std::max(Longest, Row.Meaning.size()); }
    void node(unsigned Depth, std::string_view) override {
      ++Nodes;
      Deepest = std::max(Deepest, Depth);
    }
    size_t Longest = 0;
    unsigned Nodes = 0, Deepest = 0;
  } counter;
  walkTreeStream(stream, counter);
  EXPECT_EQ(counter.Nodes, static_cast<unsigned>(kNodes));
  EXPECT_EQ(counter.Deepest, static_cast<unsigned>(kNodes - 1));
  EXPECT_LT(counter.Longest, 200u);  // labels keep their tail only
}

}  // namespace
