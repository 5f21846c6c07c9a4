//===- tests/stream/PlainRecordsTest.cpp - Nodes whose records are written in one piece -===//
//
// A node class whose properties are all ordinals and long strings, always stored, is written
// record by record from constant leads, reading fields in place and the rest through the
// accessors; these tests hold its bytes to the layout every record has.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "StreamTestSupport.h"

namespace {

using namespace streamtest;

// Fields of each ordinal width, a string field, and values read through getters.
class TFieldNode : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TFieldNode, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;

  int8_t FByte = 0;
  uint16_t FWord = 0;
  uint32_t FCardinal = 0;
  bool FFlag = false;
  std::string FText;
  int32_t GetCount32() const noexcept { return FCount32; }
  void SetCount32(int32_t Value) noexcept { FCount32 = Value; }

  static void Published(host::TPublisher<TFieldNode>& p) {
    p.Property("Byte", &TFieldNode::FByte);
    p.Property("Caption", &TFieldNode::GetCaption, &TFieldNode::SetCaption);
    p.Property("Cardinal", &TFieldNode::FCardinal);
    p.Property("Count32", &TFieldNode::GetCount32, &TFieldNode::SetCount32);
    p.Property("Flag", &TFieldNode::FFlag);
    p.Property("Text", &TFieldNode::FText);
    p.Property("Word", &TFieldNode::FWord);
  }

 private:
  int32_t FCount32 = 0;
};

using TRecords = std::vector<std::pair<std::string, Bytes>>;

// A framed node as the stream lays it down: the class name (none for the root), the body
// length, each record's name, end offset from the body start and value, the child count and
// the children.
Bytes Framed(const std::string& Class, const TRecords& Records,
             const std::vector<Bytes>& Children) {
  Bytes body;
  for (const auto& [name, value] : Records) {
    const Bytes head = Str(name);
    body.insert(body.end(), head.begin(), head.end());
    const Bytes end = Int32(static_cast<int32_t>(body.size() + 4 + value.size()));
    body.insert(body.end(), end.begin(), end.end());
    body.insert(body.end(), value.begin(), value.end());
  }
  const Bytes count = Int32(static_cast<int32_t>(Children.size()));
  body.insert(body.end(), count.begin(), count.end());
  for (const Bytes& child : Children) body.insert(body.end(), child.begin(), child.end());
  return Concat(
      {Class.empty() ? Bytes{} : Str(Class), Int32(static_cast<int32_t>(body.size())), body});
}

// A string value: none (tag 0), short (tag 6) or long (tag 12 and a 4-byte length).
Bytes Text(const std::string& S) {
  if (S.empty()) return {0};
  if (S.size() <= 255) return Str(S);
  Bytes out = Concat({Bytes{12}, Int32(static_cast<int32_t>(S.size()))});
  out.insert(out.end(), S.begin(), S.end());
  return out;
}

Bytes Le(uint32_t Bits, std::size_t Width) {
  Bytes out(Width);
  for (std::size_t i = 0; i < Width; ++i) out[i] = static_cast<uint8_t>(Bits >> (8 * i));
  return out;
}

struct TFieldValues {
  std::string Caption;
  int8_t Byte;
  uint16_t Word;
  int32_t Count32;
  uint32_t Cardinal;
  bool Flag;
  std::string Text;
};

TRecords RecordsOf(const TFieldValues& V) {
  return {{"Byte", Le(static_cast<uint8_t>(V.Byte), 1)},
          {"Caption", Text(V.Caption)},
          {"Cardinal", Le(V.Cardinal, 4)},
          {"Count32", Le(static_cast<uint32_t>(V.Count32), 4)},
          {"Flag", Le(V.Flag ? 1 : 0, 1)},
          {"Text", Text(V.Text)},
          {"Word", Le(V.Word, 2)}};
}

TFieldNode* AddField(Treecoll::TTreeCollection* Parent, const TFieldValues& V) {
  auto* node = new TFieldNode(Parent);
  node->SetCaption(V.Caption);
  node->FByte = V.Byte;
  node->FWord = V.Word;
  node->SetCount32(V.Count32);
  node->FCardinal = V.Cardinal;
  node->FFlag = V.Flag;
  node->FText = V.Text;
  return node;
}

class PlainRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterNodeClasses();
    host::RegisterClass(TFieldNode::StaticClass());
  }
};

// Strings at the edges of the in-object copy (15 and 16 bytes), of the short form (255) and
// past it (256, which sends the rest of the node the general way), empty strings, and the
// extremes of each width; siblings of another class and a node with children break the runs
// of one class.
TEST_F(PlainRecords, EveryValueHasTheRecordLayout) {
  const std::vector<TFieldValues> rows = {
      {"a", -128, 65535, -123456, 0xFFFFFFFFu, true, ""},
      {"fifteen bytes!!", 127, 0, 0x7FFFFFFF, 0, false, "sixteen bytes..."},
      {"sixteen bytes...", -1, 258, -1, 0x01020304u, true, "fifteen bytes!!"},
      {"", 0, 1, 0, 1, false, std::string(255, 'x')},
      {std::string(256, 'c'), 1, 2, 3, 4, true, "after a long caption"},
      {"before a long text", 5, 6, 7, 8, false, std::string(300, 't')},
  };
  TFieldNode root(nullptr);
  root.FText = "root";
  std::vector<Bytes> children;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    AddField(&root, rows[i]);
    children.push_back(Framed("TFieldNode", RecordsOf(rows[i]), {}));
    if (i == 1) {
      AddSample(&root, "between", 9);
      children.push_back(
          Framed("TSampleNode", {{"Caption", Str("between")}, {"Weight", Int32(9)}}, {}));
    }
  }
  TFieldNode* parent = AddField(&root, rows[0]);
  AddField(parent, rows[2]);
  children.push_back(
      Framed("TFieldNode", RecordsOf(rows[0]), {Framed("TFieldNode", RecordsOf(rows[2]), {})}));
  const Bytes expected = Framed("", RecordsOf({"", 0, 0, 0, 0, false, "root"}), children);

  EXPECT_EQ(Save(&root), expected);
  TFieldNode copy(nullptr);
  Load(&copy, expected);
  ASSERT_EQ(copy.GetCount(), root.GetCount());
  EXPECT_EQ(Save(&copy), expected);
  auto* last = static_cast<TFieldNode*>(copy.GetItem(5));
  EXPECT_EQ(last->GetCaption(), std::string(256, 'c'));
  EXPECT_EQ(last->FText, "after a long caption");
  EXPECT_EQ(last->GetCount32(), 3);
}

}  // namespace
