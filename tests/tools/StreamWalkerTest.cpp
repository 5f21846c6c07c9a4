//===- tests/tools/StreamWalkerTest.cpp - The class-free tree stream walker -===//
#include "tools/treecoll/StreamWalker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StreamBuilder.h"

namespace {

using namespace treecoll;
using namespace quorvel_test;

// Records everything the walker reports: rows, and the outline as show prints it.
class TRecorder final : public TStreamVisitor {
 public:
  void Row(const TStreamRow& Row) override { Rows.push_back(Row); }
  void Node(unsigned Depth, std::string_view ClassName) override {
    Outline.push_back(std::to_string(Depth) + ":" + std::string(ClassName));
  }
  // Relies on Node having been called first, since the text goes onto the last Outline entry and
  // back() on an empty vector is undefined. The value form is ignored, so tests see a value's form
  // only through its printed text.
  void Property(std::string_view Path, std::string_view Value, TValueForm) override {
    std::string& line = Outline.back();
    line.append(" ").append(Path).append("=").append(Value);
  }
  std::vector<TStreamRow> Rows;
  std::vector<std::string> Outline;
};

// The returned text is compared as a whole, so a stream that walks without a throw yields "no
// error" and shows up in the failure message as such.
std::string WalkError(const std::string& Stream) {
  TRecorder recorder;
  try {
    WalkTreeStream(Stream, recorder);
  } catch (const TWalkError& e) {
    return e.what();
  }
  return "no error";
}

// The length is passed because the literal holds zero bytes that would otherwise end it at once.
// Read as a little-endian 80-bit extended float, the last two bytes are C000: sign set, exponent
// 4000 hex, which is 1 after the bias of 3FFF. The mantissa starts with A0, which is 1.25, so the
// value is -(1.25 * 2) = -2.5.
const std::string kFloatMinus25("\0\0\0\0\0\0\0\xA0\0\xC0", 10);

// Puts one property per case into a single root and checks the walk three ways: the outline text,
// the row meanings and the row offsets. Some bytes fit two readings, and the rows then name both.
// NoSet holds 0B 00, an empty set or the 2-byte ordinal 11, while the outline has to settle on one
// and prints [].
TEST(StreamWalker, DecodesEveryValueFormByItsTagOrWidth) {
  const std::string stream =
      TBody()
          .Record("Alpha", Tag(0x0B) + Str("fsBold") + Str("fsItalic") + Tag(0))
          .Record("Big", Tag(0x0C) + Int32(3) + "xyz")
          .Record("Empty", Tag(0))
          .Record("Flag", "\x01")
          .Record("Font", Tag(0x09) + TBody().Record("Size", Int32(12)).Framed())
          .Record("Items", Tag(0x0E) + Int32(2) + TBody().Record("Name", Str("a")).Framed() +
                               TBody().Record("Name", Str("b")).Framed())
          .Record("Lines", Tag(0x09) + Frame(Int32(2) + Str("x") + Tag(0)))
          .Record("Nothing", "\x0D")
          .Record("NoSet", Tag(0x0B) + Tag(0))
          .Record("Ratio", kFloatMinus25)
          .Record("Small", "\xFE\xFF")
          .Record("Tree",
                  Tag(0x09) + Frame(Int32(1) + Str("TNode") +
                                    TBody().Record("Caption", Str("c")).Raw(Int32(0)).Framed()))
          .Record("Weird", "\x01\x02\x03")
          .Raw(Int32(0))
          .Framed();
  TRecorder recorder;
  WalkTreeStream(stream, recorder);
  ASSERT_EQ(recorder.Outline.size(), 1u);  // the tree in Tree is part of the root's values
  EXPECT_EQ(recorder.Outline[0],
            "0: Alpha=[fsBold,fsItalic] Big=\"xyz\" Empty=\"\" Flag=1 Font.Size=12 "
            "Items[0].Name=\"a\" Items[1].Name=\"b\" Lines[0]=\"x\" Lines[1]=\"\" Nothing=nil "
            "NoSet=[] Ratio=-2.5 Small=65534 Tree[0].Caption=\"c\" Weird=(3 bytes)");
  std::vector<std::string> meanings;
  for (const auto& row : recorder.Rows) meanings.push_back(row.Meaning);
  // Each text must occur somewhere among the rows; order and further rows are not checked here.
  // The lengths follow from the records: Font's body is 6 bytes for the name Size, 4 for its end
  // offset and 4 for the integer, together 14.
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
  // The loop alone would accept a walk that stopped early or reported no rows, so the last row
  // must also end at the end of the stream.
  EXPECT_EQ(at, stream.size());
}

TEST(StreamWalker, ReportsWhatTheReaderSkipsOrDrops) {
  // The framed body has 6 bytes: a child count of 0 and two more that nothing claims. CC lies
  // behind the frame. The rows are therefore the body length at 0, the child count at 4, the two
  // leftover bytes at 8 and the trailing byte at 10.
  const std::string leftover = Frame(Int32(0) + "\xAA\xBB") + "\xCC";
  TRecorder recorder;
  WalkTreeStream(leftover, recorder);
  ASSERT_EQ(recorder.Rows.size(), 4u);
  EXPECT_EQ(recorder.Rows[2].Meaning,
            "2 bytes left in the body of the root, dropped by the reader");
  EXPECT_EQ(recorder.Rows[3].Meaning, "1 byte after the root object, not read");

  TRecorder empty;  // a body length of 0 or less leaves the object alone: no error
  WalkTreeStream(Int32(-3), empty);
  EXPECT_EQ(empty.Rows.at(0).Meaning,
            "body length of the root: -3 (empty: the reader leaves the object as it was)");
}

// Two kinds of offset appear in the messages. The leading one counts from the start of the stream,
// while end offsets and their permitted range count from the first byte after the body length. For
// the record A, the end offset field sits at stream offset 7, after 4 length bytes and 3 name
// bytes. The range also starts at 7, but there it means the 3 name bytes plus the 4 bytes of the
// field itself.
TEST(StreamWalker, DamagedStreamsNameTheFirstBadPart) {
  const struct {
    std::string Stream;
    const char* Error;
  } rows[] = {
      {"", "at stream offset 0: the stream is empty"},
      {"\x05", "at stream offset 0: the body length of the root runs past the end of the stream"},
      {Int32(10) + "abc",
       "at stream offset 0: the body length of the root: 10 exceeds the 3 bytes left in the "
       "stream"},
      {TBody().Record("A", Int32(1)).Framed(),  // a tree node needs its child count
       "at stream offset 15: the child count of the root runs past the end of the body of the "
       "root"},
      {Frame(Str("A") + Int32(100) + Int32(1) + Int32(0)),
       "at stream offset 7: end offset 100 of A lies outside 7 to 15, the rest of the body of "
       "the root"},
      {Frame(Str("A") + Int32(3) + Int32(1) + Int32(0)),  // the end offset points backwards
       "at stream offset 7: end offset 3 of A lies outside 7 to 15, the rest of the body of the "
       "root"},
      {Frame(Int32(2) + Str("T") + Frame(Int32(0))),
       "at stream offset 19: the body of the root ends before the class name of node 1 (child 1 "
       "of 2)"},
      {TBody().Record("A", Int32(1)).Raw(Int32(1) + "\x07").Framed(),
       "at stream offset 19: the class name of node 0 is no string value"},
      {TBody().Record("A", Int32(1)).Raw(Int32(1) + Tag(0)).Framed(),
       "at stream offset 19: the class name of node 0 is empty"},
      {Frame(Int32(1) + Str("T") + Int32(50) + Int32(0)),
       "at stream offset 11: the body length of node 0: 50 exceeds the 4 bytes left in the body "
       "of the root"},
      {TBody().Record("C", Tag(0x0E) + Int32(1) + Frame(Int32(7)) + "zz").Raw(Int32(0)).Framed(),
       "at stream offset 24: 2 bytes between the end of the value and its end offset"},
  };
  // The whole message is compared, so a change to the wording, the offset or the name of the part
  // breaks the row.
  for (const auto& row : rows) EXPECT_EQ(WalkError(row.Stream), row.Error);
}

// A chain of a million nodes: the walk keeps its own stack and stays linear.
TEST(StreamWalker, WalksAChainOfAMillionNodes) {
  constexpr int32_t kNodes = 1'000'000;
  std::string stream;
  // Each node but the last takes 11 bytes: 4 for its body length, 4 for its child count and 3 for
  // the class name of its child. The last one takes 8.
  stream.reserve(11u * kNodes);
  for (int32_t i = 0; i < kNodes - 1; ++i) {
    // Lengths come before the bodies they cover, so each is computed from the nodes still to come:
    // 4 bytes for the node's own child count and 11 for every node below it. The last node but one
    // gets 4 + 11 * 1 = 15, which is its count, the name T and the 8 bytes of the last node.
    stream += Int32(4 + 11 * (kNodes - 1 - i));
    stream += Int32(1);
    stream += Str("T");
  }
  stream += Int32(4) + Int32(0);

  // Keeps only a count and two maxima, so the test itself does not store millions of rows.
  class TCounter final : public TStreamVisitor {
   public:
    void Row(const TStreamRow& Row) override { Longest = std::max(Longest, Row.Meaning.size()); }
    void Node(unsigned Depth, std::string_view) override {
      ++Nodes;
      Deepest = std::max(Deepest, Depth);
    }
    size_t Longest = 0;
    unsigned Nodes = 0, Deepest = 0;
  } counter;
  WalkTreeStream(stream, counter);
  EXPECT_EQ(counter.Nodes, static_cast<unsigned>(kNodes));
  // The root has depth 0, so the last node of the chain has depth kNodes - 1.
  EXPECT_EQ(counter.Deepest, static_cast<unsigned>(kNodes - 1));
  // A full path such as 0.0.0 would grow by two characters with each level, to about two million
  // at the bottom, and building it for each node would make the walk quadratic.
  EXPECT_LT(counter.Longest, 200u);  // labels keep their tail only
}

}  // namespace
