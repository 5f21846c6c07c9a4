//===- tests/text/TreeTextTest.cpp - Trees to and from text, files and streams -===//
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Treecoll.h"
#include "host/Classes.h"
#include "host/TypInfo.h"
#include "support/ExpectThrowMsg.h"
#include "support/FailingFileSystem.h"
#include "support/FileBytes.h"
#include "tools/treecoll/SampleNode.h"

namespace {

using namespace Treecoll;
namespace fs = std::filesystem;

// A node class with an event among its stored properties: the tree writer refuses it.
class TEventNode : public TTreeCollection {
  QUORVEL_CLASS(TEventNode, TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
  // Publishing the event under a name puts it among the properties the writer goes through.
  // Without this entry a save would have nothing to refuse, and the failed-save test would lose
  // its first case.
  static void Published(host::TPublisher<TEventNode>& p) {
    p.Property("OnPing", &TEventNode::FOnPing);
  }

 private:
  host::TMethod<void(TTreeCollection*)> FOnPing;
};

std::string Fixture(const std::string& Name) {
  return quorvel_test::FixtureBytes("text/" + Name);
}

using quorvel_test::FileBytes;

// gtest builds a new fixture object for each test, so Sample and Dir are never shared between
// tests.
class TreeText : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loads below name no node class, so the class of the child nodes has to be registered
    // before a text can be read back.
    host::RegisterClass(TSampleNode::StaticClass());
    BuildWorkedExample(Sample);
    Dir = fs::temp_directory_path() /
          ("treetext-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was cut short never reached TearDown. Clearing its leftovers matters because one
    // test counts the entries of Dir.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  // The tree as its one-line text, for comparing trees.
  static std::string Flat(TTreeCollection& Tree) { return SaveTreeCollectionToText(&Tree, false); }

  TSampleNode Sample{nullptr};
  fs::path Dir;
};

TEST_F(TreeText, SavedFormsAreTheFixtureByteForByte) {
  const std::string file = Fixture("sample.tree");
  const std::string lines = SaveTreeCollectionToText(&Sample, true);
  // The text form ends at its closing brace, and only the file and stream forms add the final line
  // break.
  EXPECT_EQ(lines + "\r\n", file);
  std::string withoutBreaks = lines;
  std::erase(withoutBreaks, '\r');
  std::erase(withoutBreaks, '\n');
  EXPECT_EQ(SaveTreeCollectionToText(&Sample, false), withoutBreaks);

  const fs::path path = Dir / "sample.tree";
  SaveTreeCollectionToFile(&Sample, path.string());
  EXPECT_EQ(FileBytes(path), file);

  host::TMemoryStream stream;  // written at the position: neither rewound nor truncated
  stream.WriteBuffer("headtail", 8);
  // The save starts over "tail" and runs past it, so "head" survives and the position ends at 4
  // plus the file's size.
  stream.SetPosition(4);
  SaveTreeCollectionToStream(&Sample, &stream);
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(4 + file.size()));
  EXPECT_EQ(stream.DataString(), "head" + file);
}

TEST_F(TreeText, EveryAcceptedShapeLoadsTheSameTree) {
  std::string lower = Fixture("sample.tree");
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string scattered;  // line breaks between the digits of bytes, of every kind
  const std::string flatText = Flat(Sample);
  for (size_t i = 0; i < flatText.size(); ++i) {
    scattered += flatText[i];
    // The digits of the first three bytes sit at offsets 1-2, 3-4 and 5-6. The breaks after
    // offsets 1, 3 and 5 are \n, \r and \r\n, so each kind splits a byte.
    scattered += i % 3 == 0 ? "\r" : i % 3 == 1 ? "\n" : "\r\n";
  }
  // Besides case and line breaks, these show that the opening brace may be missing and that
  // reading stops at the first closing brace.
  const std::string texts[] = {
      Fixture("sample.tree"),
      lower,
      flatText.substr(1),
      flatText + "} and more text {00}",
      scattered,
  };
  for (const std::string& text : texts) {
    TSampleNode loaded(nullptr);
    LoadTreeCollectionFromText(&loaded, text);
    EXPECT_EQ(Flat(loaded), flatText) << text;
  }

  TSampleNode fromFile(nullptr);
  LoadTreeCollectionFromFile(&fromFile, std::string(QUORVEL_FIXTURES) + "/text/sample.tree");
  EXPECT_EQ(Flat(fromFile), flatText);

  host::TMemoryStream stream;
  stream.WriteBuffer("xyz", 3);
  SaveTreeCollectionToStream(&Sample, &stream);
  // Loading starts at the stream's position, so it must be set past "xyz", back to where the save
  // began.
  stream.SetPosition(3);
  TSampleNode fromStream(nullptr);
  LoadTreeCollectionFromStream(&fromStream, &stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(Flat(fromStream), flatText);
  EXPECT_EQ(fromStream.GetItem(0)->GetItem(0)->GetCaption(), "D");
}

TEST_F(TreeText, MalformedTextIsRefusedAndTheTreeKept) {
  const std::string good = Flat(Sample);
  // Offsets count from 0 in the whole text, brace included. The good text has 400 characters, so
  // cutting its last one puts the end at 399. Cutting two and adding a brace leaves 397 digits,
  // with the brace at 398. A NUL ends the text wherever it stands, here at 20.
  const struct {
    std::string Text;
    const char* Message;
  } rows[] = {
      {"", "Invalid tree text: the text is empty"},
      {"{\r\n", "Invalid tree text: the text is empty"},
      {good.substr(0, 50) + "G" + good.substr(51),
       "Invalid tree text: character 'G' at offset 50 is not a hex digit"},
      {good.substr(0, good.size() - 2) + "}",
       "Invalid tree text: odd number of hex digits before the closing brace at offset 398"},
      {good.substr(0, good.size() - 1),
       "Invalid tree text: no closing brace before the end at offset 399"},
      {good.substr(0, 20) + std::string(1, '\0') + good.substr(20),
       "Invalid tree text: no closing brace before the end at offset 20"},
  };
  for (const auto& row : rows) {
    const std::string before = Flat(Sample);
    EXPECT_THROW_MSG(LoadTreeCollectionFromText(&Sample, row.Text), ETreeCollectionError,
                     row.Message);
    EXPECT_EQ(Flat(Sample), before);
  }
  // Well-formed text that holds no tree stream: the reader's own error.
  EXPECT_THROW(LoadTreeCollectionFromText(&Sample, "{}"), host::EReadError);
  EXPECT_THROW(LoadTreeCollectionFromText(&Sample, "{C3000000}"), host::EReadError);
  EXPECT_THROW(LoadTreeCollectionFromFile(&Sample, (Dir / "missing.tree").string()),
               host::EFOpenError);
}

TEST_F(TreeText, AFailedSaveLeavesTheOldFileAsItWas) {
  const fs::path path = Dir / "tree.tree";
  const std::string old = "the previous content";
  // The temporary stream is destroyed at the end of this statement, so the old content is flushed
  // and closed before any save starts.
  std::ofstream(path, std::ios::binary) << old;

  TEventNode unstorable(nullptr);  // the writer refuses the event property
  EXPECT_THROW(SaveTreeCollectionToFile(&unstorable, path.string()), ETreeCollectionError);
  EXPECT_EQ(FileBytes(path), old);

  // The budgets run from 0 to 415, which is more than the 400 characters of the flat text, so the
  // failure also comes late in the file.
  for (int64_t budget : {0, 1, 200, 415}) {  // the disk fills up during the write
    quorvel_test::FailingFileSystem failing;
    failing.FailWritesAfter(budget);
    EXPECT_THROW(SaveTreeCollectionToFile(&Sample, path.string()), host::EWriteError) << budget;
    EXPECT_EQ(FileBytes(path), old);
  }
  {
    quorvel_test::FailingFileSystem failing;
    // Here the writing itself succeeds and only the last step fails, when the finished temporary
    // file should replace the old one.
    failing.FailRename();
    EXPECT_THROW(SaveTreeCollectionToFile(&Sample, path.string()), host::Exception);
    EXPECT_EQ(FileBytes(path), old);
  }
  // Dir started empty, so the one entry is tree.tree. Counting after all six failed saves catches
  // a leftover from any of them.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1)
      << "no temporary file is left behind";

  host::TMemoryStream stream;  // the stream form receives nothing either
  // The refusal has to come before the first byte reaches the caller's stream, since a stream has
  // no old content to fall back on.
  EXPECT_THROW(SaveTreeCollectionToStream(&unstorable, &stream), ETreeCollectionError);
  EXPECT_EQ(stream.GetSize(), 0);
}

}  // namespace
