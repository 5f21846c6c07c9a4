//===- tests/stream/TreeStreamTest.cpp - Whole trees written and read -===//
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "StreamTestSupport.h"
#include "support/ExpectThrowMsg.h"

namespace {

using namespace streamtest;
using Treecoll::TTreeCollection;

// A node class whose caption goes through a setter of its own, which reading must call.
class TTitledNode : public TTreeCollection {
  QUORVEL_NODE_CLASS(TTitledNode, TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;

  // Leaves a visible mark for each call: "B" becomes "<B>". SetCaption sets the plain text, so
  // tests can tell which way a caption came in.
  void SetTitle(std::string_view Value) { SetCaption("<" + std::string(Value) + ">"); }

  static void Published(host::TPublisher<TTitledNode>& p) {
    // Writing takes the caption as it is and only reading goes through SetTitle, so one save and
    // load adds one pair of brackets.
    p.Property("Caption", &TTitledNode::GetCaption, &TTitledNode::SetTitle);
  }
};

class TreeStream : public ::testing::Test {
 protected:
  void SetUp() override { RegisterNodeClasses(); }
};

TEST_F(TreeStream, WorkedExampleIsTheFixtureBothWays) {
  TSampleNode root(nullptr);
  BuildWorkedExample(root);
  const Bytes fixture = Fixture("worked-example-199.bin");
  ASSERT_EQ(fixture.size(), 199u);
  EXPECT_EQ(Save(&root), fixture);

  TSampleNode copy(nullptr);
  Load(&copy, fixture);
  EXPECT_EQ(Outline(&copy), Outline(&root));
  EXPECT_EQ(Outline(&copy),
            "TSampleNode R 1\n  TSampleNode A 2\n    TSampleNode D 4\n  TSampleNode B 3\n");
  EXPECT_EQ(Save(&copy), fixture);
}

TEST_F(TreeStream, BaseNodeTreesAreTheFixturesBothWays) {
  TTreeCollection alone(nullptr);
  // A base node publishes no properties, so its body is just a child count: 4 bytes of length and
  // 4 of count make 8. One child adds 17 bytes of class name and another 8, which gives 33.
  EXPECT_EQ(Save(&alone), Fixture("root-alone-8.bin"));
  TTreeCollection parent(nullptr);
  parent._Add();
  EXPECT_EQ(Save(&parent), Fixture("root-one-child-33.bin"));

  // A stream that records children replaces the node's children; one that records none keeps
  // them.
  TTreeCollection target(nullptr);
  target.Add("x")->Add("y");
  target.Add("z");
  Load(&target, Fixture("root-one-child-33.bin"));
  EXPECT_EQ(Outline(&target), "TTreeCollection \n  TTreeCollection \n");
  target.GetItem(0)->SetCaption("kept");
  Load(&target, Fixture("root-alone-8.bin"));
  EXPECT_EQ(Outline(&target), "TTreeCollection \n  TTreeCollection kept\n");
}

// A class that publishes no properties steps over every record of a body, as any class steps
// over the records it lacks, instead of taking their bytes for the list body.
TEST_F(TreeStream, ClassWithoutPropertiesStepsOverAllRecords) {
  TTreeCollection target(nullptr);
  target.Add("gone");
  Load(&target, Fixture("no-properties-record-19.bin"));  // a list body of no children
  EXPECT_EQ(Outline(&target), "TTreeCollection \n  TTreeCollection gone\n");

  TTreeCollection plain(nullptr);
  // The root lacks R's Caption and Weight, so it steps over their 32 bytes by the end offsets and
  // finds the child count behind them. The children are created from their recorded classes and
  // keep all their values.
  Load(&plain, Fixture("worked-example-199.bin"));
  EXPECT_EQ(Outline(&plain),
            "TTreeCollection \n  TSampleNode A 2\n    TSampleNode D 4\n  TSampleNode B 3\n");
}

TEST_F(TreeStream, ReadingGivesEveryChildTheHandlerAndReportsLikeAdd) {
  struct TRecorder {
    std::vector<std::string> Log;
    void Changed(TTreeCollection* Item) { Log.push_back(Item->GetCaption()); }
  } recorder;
  TSampleNode source(nullptr);
  BuildWorkedExample(source);
  const Bytes bytes = Save(&source);

  TTreeCollection holder(nullptr);
  auto* target = static_cast<TSampleNode*>(holder.Add("T", "TSampleNode"));
  // Set on the holder after the target was added, so the handler has to reach an existing child as
  // well as the nodes that reading creates later.
  holder.SetonChange(Treecoll::TTreeCollectionOnChange::Bind<&TRecorder::Changed>(&recorder));
  Load(target, bytes);
  // The target is the holder's last child, so walking on with GetNext covers its subtree and then
  // ends.
  for (TTreeCollection* n = target; n != nullptr; n = n->GetNext()) {
    EXPECT_TRUE(Assigned(n->GetOnChange()));
  }
  // The target reports to its parent at its own insertions and batch end (its caption "R" by
  // then); the inner nodes report to batching parents and stay silent.
  EXPECT_FALSE(recorder.Log.empty());
  EXPECT_EQ(recorder.Log.back(), "R");
  EXPECT_TRUE(AllBatchesClosed(&holder));
}

TEST_F(TreeStream, CaptionsReplaceOldOnesAndGoThroughTheClassesOwnSetters) {
  TSampleNode source(nullptr);
  BuildWorkedExample(source);
  TSampleNode sample(nullptr);
  sample.SetCaption("a stale caption longer than a short string holds");
  sample.Add("gone");
  Load(&sample, Save(&source));
  EXPECT_EQ(Outline(&sample), Outline(&source));

  TTitledNode titled(nullptr);
  titled.SetCaption("R");
  (new TTitledNode(new TTitledNode(&titled)))->SetCaption("B");
  TTitledNode copy(nullptr);
  // The middle node never got a caption, yet comes back as "<>": an empty value is passed to the
  // setter too.
  Load(&copy, Save(&titled));
  EXPECT_EQ(Outline(&copy), "TTitledNode <R>\n  TTitledNode <>\n    TTitledNode <B>\n");
}

TEST_F(TreeStream, SiblingsOfOtherClassesKeepTheirClasses) {
  // Class names of one length, and one too long to be compared as two words.
  TTreeCollection mixed(nullptr);
  mixed.Add("a", "TSampleNode");
  mixed.Add("b", "TTitledNode");
  mixed.Add("c", "TSampleNode");
  mixed.Add("d");
  mixed.Add("e", "TTitledNode")->Add("f", "TTitledNode");
  TTreeCollection copy(nullptr);
  Load(&copy, Save(&mixed));
  // "d" comes back without its caption because the base class publishes none. The single pair of
  // brackets shows that SetTitle ran once, on loading.
  EXPECT_EQ(Outline(&copy),
            "TTreeCollection \n  TSampleNode a 0\n  TTitledNode <b>\n  TSampleNode c 0\n"
            "  TTreeCollection \n  TTitledNode <e>\n    TTitledNode <f>\n");
}

TEST_F(TreeStream, UnknownClassFailsAndClosesEveryBatch) {
  TSampleNode source(nullptr);
  BuildWorkedExample(source);
  Bytes bytes = Save(&source);
  // Rename the class of D (A's child, at offset 93) to an unregistered one of the same length.
  bytes[95] = 'X';
  TSampleNode target(nullptr);
  // An old child, to show that the children are replaced even though the load fails later.
  target.Add("old");
  EXPECT_THROW_MSG(Load(&target, bytes), Treecoll::ETreeCollectionError,
                   "Class XSampleNode not found");
  // A node's records come before its children, so R and A are complete when D's class is looked
  // up. B comes after D and is never reached.
  EXPECT_EQ(Outline(&target), "TSampleNode R 1\n  TSampleNode A 2\n");  // read so far stays
  EXPECT_TRUE(AllBatchesClosed(&target));
}

TEST_F(TreeStream, DamagedTreesFailWithoutLeavingBatchesOpen) {
  TSampleNode source(nullptr);
  BuildWorkedExample(source);
  const Bytes good = Save(&source);
  struct TBad {
    const char* Why;
    Bytes Data;
  };
  Bytes longerChild = good;
  // Changes the low byte of the length from 89 to 255. A's body starts at 57, so it would end far
  // behind R's, which ends at 199.
  longerChild[53] = 0xFF;  // A's body length beyond R's body
  Bytes bigCount = good;
  bigCount[89] = 0x7F;  // A claims 127 children
  Bytes tail = good;
  // The length at the start still promises 195 bytes of body, but only 146 are left.
  tail.resize(150);
  const TBad bad[] = {
      {"cut short", tail},
      {"child body beyond the parent's", longerChild},
      {"more children than bytes", bigCount},
      {"body length beyond the stream", Concat({Int32(500), Bytes(10, 0)})},
  };
  for (const TBad& b : bad) {
    SCOPED_TRACE(b.Why);
    TSampleNode target(nullptr);
    EXPECT_THROW(Load(&target, b.Data), host::Exception);
    EXPECT_TRUE(AllBatchesClosed(&target));
  }
}

TEST_F(TreeStream, ClassThatIsNoNodeIsNotConstructed) {
  host::RegisterClass(host::TStringList::StaticClass());
  // The body is 4 bytes of count, 13 of class name and 4 of the child's own length, 21 in all. The
  // class is registered, so a lookup by name alone would find it; it is refused because it is no
  // tree node, with the same message as an unknown class.
  const Bytes bytes = Concat({Int32(21), Int32(1), Str("TStringList"), Int32(0)});
  TTreeCollection target(nullptr);
  EXPECT_THROW_MSG(Load(&target, bytes), Treecoll::ETreeCollectionError,
                   "Class TStringList not found");
  EXPECT_EQ(target.GetCount(), 0);
}

TEST_F(TreeStream, EmptyOrNegativeBodiesChangeNothing) {
  for (int32_t length : {0, -5}) {
    TSampleNode target(nullptr);
    target.SetCaption("keep");
    target.Add("child");
    host::TMemoryStream stream;
    // The extra byte shows that reading stops right after the length: the position must be 4, with
    // AA not taken.
    Fill(stream, Concat({Int32(length), Bytes{0xAA}}));
    Treecoll::ReadCollectionFromStream(&target, &stream);
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_EQ(Outline(&target), "TSampleNode keep 0\n  TTreeCollection child\n");
  }
}

TEST_F(TreeStream, WritesAtAndReadsFromTheStreamsPosition) {
  TSampleNode root(nullptr);
  BuildWorkedExample(root);
  host::TMemoryStream stream;
  Fill(stream, Hex("AA BB"));
  stream.SetPosition(2);
  Treecoll::WriteCollectionToStream(&root, &stream);
  // The tree's bytes are the same as at position 0, because its end offsets count from the body
  // and not from the start of the stream.
  EXPECT_EQ(Contents(stream), Concat({Hex("AA BB"), Fixture("worked-example-199.bin")}));
  stream.SetPosition(2);
  TSampleNode copy(nullptr);
  Treecoll::ReadCollectionFromStream(&copy, &stream);
  EXPECT_EQ(stream.GetPosition(), 201);
  EXPECT_EQ(Outline(&copy), Outline(&root));
}

TEST_F(TreeStream, FileStreamsWorkLikeMemory) {
  TSampleNode root(nullptr);
  BuildWorkedExample(root);
  const std::string name = ::testing::TempDir() + "/tree-stream-test.bin";
  {
    // The inner block closes the file before it is opened again for reading, so all data is
    // written and the two opens can't conflict.
    host::TFileStream file(name, host::fmCreate);
    Treecoll::WriteCollectionToStream(&root, &file);
  }
  TSampleNode copy(nullptr);
  {
    host::TFileStream file(name, host::fmOpenRead | host::fmShareDenyWrite);
    Treecoll::ReadCollectionFromStream(&copy, &file);
    EXPECT_EQ(file.GetPosition(), 199);
  }
  EXPECT_EQ(Outline(&copy), Outline(&root));
  std::remove(name.c_str());
}

// Saving, loading, assigning and destroying must all cope with a tree this deep, where one nested
// call per level could exhaust the stack. Unlike objects nested by property, child nodes have no
// such depth limit.
TEST_F(TreeStream, MillionNodeChainSavesLoadsAssignsAndDies) {
  constexpr int kDepth = 1'000'000;
  auto* root = new TSampleNode(nullptr);
  TTreeCollection* tip = root;
  for (int i = 0; i < kDepth; ++i) tip = AddSample(tip, "n", i);
  const Bytes bytes = Save(root);
  auto* loaded = new TSampleNode(nullptr);
  Load(loaded, bytes);
  auto* assigned = new TSampleNode(nullptr);
  assigned->Assign(loaded);
  // Compares bytes and not outlines, since Outline indents by level and would need about 10^12
  // spaces for this chain.
  EXPECT_EQ(Save(assigned), bytes);
  int depth = 0;
  // Follows first children down to the node without any, counting one step per level below the
  // root.
  for (TTreeCollection* n = assigned; n->GetCount() > 0; n = n->GetItem(0)) ++depth;
  EXPECT_EQ(depth, kDepth);
  delete root;
  delete loaded;
  delete assigned;
}

}  // namespace
