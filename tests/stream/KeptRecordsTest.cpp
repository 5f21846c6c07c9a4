//===- tests/stream/KeptRecordsTest.cpp - Reading and saving trees without all their classes -===//
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Treecoll.h"
#include "host/Classes.h"
#include "host/TypInfo.h"
#include "support/AllKindsNode.h"
#include "support/FileBytes.h"
#include "tools/treecoll/SampleNode.h"

namespace {

using namespace Treecoll;
namespace fs = std::filesystem;

// The same node in two versions: the newer one publishes a property that sorts before the
// older one's and one that sorts after.
class TOldNode : public TTreeCollection {
  QUORVEL_CLASS(TOldNode, TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
  int32_t FWeight = 0;
  static void Published(host::TPublisher<TOldNode>& p) {
    p.Property("Caption", &TOldNode::GetCaption, &TOldNode::SetCaption);
    p.Property("Weight", &TOldNode::FWeight);
  }
};

class TNewNode : public TTreeCollection {
  QUORVEL_CLASS(TNewNode, TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
  int32_t FWeight = 0;
  std::string FAlpha;
  int16_t FZeta = 0;
  static void Published(host::TPublisher<TNewNode>& p) {
    p.Property("Alpha", &TNewNode::FAlpha);
    p.Property("Caption", &TNewNode::GetCaption, &TNewNode::SetCaption);
    p.Property("Weight", &TNewNode::FWeight);
    p.Property("Zeta", &TNewNode::FZeta);
  }
};

std::string Save(TTreeCollection* Root) {
  host::TMemoryStream s;
  WriteCollectionToStream(Root, &s);
  return s.DataString();
}

void Load(TTreeCollection* Root, const std::string& Stream, bool Keep) {
  host::TMemoryStream s;
  s.WriteBuffer(Stream.data(), static_cast<int64_t>(Stream.size()));
  s.SetPosition(0);
  ReadCollectionFromStream(Root, &s, TReadOptions{Keep});
}

std::string Fixture(const char* Name) {
  return quorvel_test::FixtureBytes(Name);
}

class KeptRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTreeCollectionWithHost();
    host::RegisterClass(TSampleNode::StaticClass());
    quorvel_test::RegisterKindsClasses();
  }
};

TEST_F(KeptRecords, AnOldClassSavesANewerStreamWithoutLosingAnything) {
  TNewNode newer(nullptr);
  newer.FAlpha = "first";
  newer.SetCaption("R");
  newer.FWeight = 7;
  newer.FZeta = -2;
  const std::string stream = Save(&newer);

  TOldNode kept(nullptr);
  Load(&kept, stream, true);
  EXPECT_EQ(kept.GetCaption(), "R");
  EXPECT_EQ(kept.FWeight, 7);
  ASSERT_EQ(kept.KeptRecords().size(), 2u);
  EXPECT_EQ(kept.KeptRecords()[0].Name, "Alpha");
  EXPECT_EQ(*kept.FindKeptRecord("Zeta"), std::string("\xFE\xFF", 2));
  EXPECT_EQ(Save(&kept), stream);

  // Changing what the class knows keeps the rest; without the option the rest is lost.
  kept.FWeight = 8;
  newer.FWeight = 8;
  EXPECT_EQ(Save(&kept), Save(&newer));
  TOldNode dropping(nullptr);
  Load(&dropping, stream, false);
  EXPECT_TRUE(dropping.KeptRecords().empty());
  EXPECT_NE(Save(&dropping), stream);

  // Reading again starts afresh.
  Load(&kept, Save(&dropping), true);
  EXPECT_TRUE(kept.KeptRecords().empty());
}

// A record kept under a name the class publishes gives way to the class's own value.
TEST_F(KeptRecords, AKeptRecordOfAPublishedNameIsNeverWrittenTwice) {
  TOldNode node(nullptr);
  node.SetCaption("R");
  const std::string plain = Save(&node);
  node.SetKeptRecord("Weight", std::string("\x05\0\0\0", 4));
  node.SetKeptRecord("Beta", std::string("\x01", 1));
  node.FWeight = 0;
  TOldNode back(nullptr);
  Load(&back, Save(&node), true);
  EXPECT_EQ(back.FWeight, 0);
  ASSERT_EQ(back.KeptRecords().size(), 1u);
  EXPECT_EQ(back.KeptRecords()[0].Name, "Beta");
  EXPECT_NE(plain, Save(&back));
}

TEST_F(KeptRecords, AnUnregisteredClassBecomesAGenericNode) {
  // R{A{D}, B}: D of TTreeCollection, B of a class this program lacks.
  TSampleNode root(nullptr);
  root.SetCaption("R");
  auto* a = root.Add("A", "TSampleNode");
  a->Add("D", "TTreeCollection");
  root.Add("B", "TSampleNode");
  std::string stream = Save(&root);
  const size_t b = stream.rfind("TSampleNode");
  stream[b + 10] = 'X';  // TSampleNodX

  TSampleNode plain(nullptr);
  try {
    Load(&plain, stream, false);
    ADD_FAILURE() << "an unregistered class read";
  } catch (const ETreeStreamError& e) {
    EXPECT_EQ(e.Text(), "Class TSampleNodX not found");
  }

  TSampleNode kept(nullptr);
  Load(&kept, stream, true);
  ASSERT_EQ(kept.GetCount(), 2);
  auto* generic = dynamic_cast<TGenericNode*>(kept.GetItem(1));
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(generic->StreamClassName(), "TSampleNodX");
  EXPECT_EQ(*generic->FindKeptRecord("Caption"),
            "\x06\x01"
            "B");
  EXPECT_EQ(kept.GetItem(0)->GetItem(0)->ClassName(), "TTreeCollection");
  EXPECT_EQ(Save(&kept), stream);

  // A copy keeps them as well.
  TSampleNode copy(nullptr);
  copy.Assign(&kept);
  EXPECT_EQ(Save(&copy), stream);
}

// Every well-formed tree vector, read into a root of a class without properties (so that all
// the root's records are kept) and saved, gives its bytes back; so does its JSON form.
TEST_F(KeptRecords, EveryTreeVectorComesBackThroughTheGenericPath) {
  quorvel_test::TAllKindsNode all(nullptr);
  all.SetCaption("all");
  all.GetDetail()->FLabel = "d";
  all.GetLines()->Add("line");
  all.Add("child", "TAllKindsNode");
  // A child whose class name is empty (the fuzzer's finding) and another after it.
  const std::string emptyNames("\x16\0\0\0\x02\0\0\0\0\x04\0\0\0\0\0\0\0\0\x04\0\0\0\0\0\0\0", 26);
  for (const std::string& stream :
       {emptyNames, Fixture("stream/root-alone-8.bin"), Fixture("stream/root-one-child-33.bin"),
        Fixture("stream/worked-example-199.bin"), Fixture("text/sample.stream"), Save(&all)}) {
    TTreeCollection root(nullptr);
    Load(&root, stream, true);
    EXPECT_EQ(Save(&root), stream);
    EXPECT_EQ(JsonToTreeStream(TreeStreamToJson(stream)), stream);
  }
  // The fuzzers' findings, not all well formed: whichever reads saves to a fixed point.
  for (const char* folder : {"regress/tree_stream", "regress/kept_records"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(QUORVEL_FIXTURES) / folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string stream{std::istreambuf_iterator<char>(in), {}};
      TTreeCollection root(nullptr);
      try {
        Load(&root, stream, true);
      } catch (const ETreeCollectionError&) {
        continue;
      } catch (const host::EReadError&) {
        continue;
      }
      const std::string saved = Save(&root);
      TTreeCollection again(nullptr);
      Load(&again, saved, true);
      EXPECT_EQ(Save(&again), saved) << entry.path();
    }
  }
}

}  // namespace
