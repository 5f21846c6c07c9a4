//===- tests/design/EditCommandTest.cpp - treecoll edit on Qt windows -===//
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "Trcolled.h"
#include "support/Backends.h"
#include "support/EditorWindows.h"
#include "support/FailingFileSystem.h"
#include "tools/ToolSupport.h"
#include "tools/treecoll/SampleNode.h"

namespace {

using namespace host;
using testing_forms::BackendTest;
using Trcolled::TTreeCollEdit;
using treecoll::testing::ReadFile;
using treecoll::testing::RunTool;
using treecoll::testing::WriteFile;

// Gives each test its own directory with one saved tree, and a way to act as the user while the
// command runs in its modal window.
class EditCommand : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    Dir = std::filesystem::temp_directory_path() /
          ("quorvel-edit-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removes what an interrupted earlier run may have left, since one test counts the files in
    // this directory.
    std::filesystem::remove_all(Dir);
    // The name of a parameterised test contains a slash, so the path has two levels below the
    // temporary directory, and both are created here.
    std::filesystem::create_directories(Dir);
    File = (Dir / "sample.tree").string();
    RegisterClass(TSampleNode::StaticClass());
    // The tree is a root "R" with two children, the first of which has a child "D". The nodes
    // belong to their owners, so the bare new expressions need no delete.
    TSampleNode root(nullptr);
    root.SetCaption("R");
    (new TSampleNode(new TSampleNode(&root)))->SetCaption("D");
    new TSampleNode(&root);
    Treecoll::SaveTreeCollectionToFile(&root, File);
    // The text as the tool itself writes it, kept to detect whether a command touched the file.
    Original = ReadFile(File);
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    BackendTest::TearDown();
  }
  // What the user does in the window once it is open.
  void WhenOpen(std::function<void(TTreeCollEdit&)> Steps) {
    // Must be called before RunTool, which does not return until the window closes. The steps wait
    // in the event queue, run inside the modal loop and have to close the window themselves. They
    // are captured by copy because WhenOpen has returned by then.
    Set().Post([Steps] { Steps(*testing_forms::EditorWindows().back()); });
  }
  // The smallest real edit: choose the first class, add a node of it, and close the window, which
  // saves.
  void AddAndClose(TTreeCollEdit& W) {
    User().Select(*W.DeptList, 0);
    User().Click(*W.Add);
    User().Click(*W.Closebtn);
  }

  std::filesystem::path Dir;
  std::string File;
  std::string Original;
};
INSTANTIATE_TEST_SUITE_P(WidgetSets, EditCommand, ::testing::Values(testing_forms::TBackend::Qt),
                         testing_forms::BackendName);

// Nothing is posted here, because with --screenshot the command ends without a user.
TEST_P(EditCommand, TheScreenshotShowsTheWindowAndLeavesTheFileAlone) {
  const std::string png = (Dir / "editor.png").string();
  const auto run = RunTool({"edit", File, "--screenshot", png});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const QImage picture(QString::fromStdString(png));
  const int32_t ppi = ScreenPixelsPerInch();
  // The window is designed as 450 by 313 at 120 pixels per inch; at 96 that makes 360 by 250,
  // rounded from 250.4.
  EXPECT_EQ(picture.width(), MulDiv(450, ppi, 120));
  EXPECT_EQ(picture.height(), MulDiv(313, ppi, 120));
  EXPECT_EQ(ReadFile(File), Original);
  EXPECT_TRUE(testing_forms::EditorWindows().empty()) << "the modal window was freed";
}

// Loads the saved file into a new tree, so the result is judged by what was stored and not by the
// state of the window.
TEST_P(EditCommand, ClosingTheWindowSavesTheEditedTreeBack) {
  WhenOpen([this](TTreeCollEdit& w) { AddAndClose(w); });
  const auto run = RunTool({"edit", File});
  ASSERT_EQ(run.Status, 0) << run.Err;
  TSampleNode reloaded(nullptr);
  Treecoll::LoadTreeCollectionFromFile(&reloaded, File);
  EXPECT_EQ(reloaded.GetCaption(), "R") << "the root's own properties are kept";
  ASSERT_EQ(reloaded.GetCount(), 3);
  // The new node goes behind the two existing children and gets its class name as its caption.
  EXPECT_EQ(reloaded.GetItem(2)->GetCaption(), "TSampleNode");
  EXPECT_EQ(reloaded.GetItem(0)->GetItem(0)->GetCaption(), "D");
}

// The file is first changed to lower case, which still loads but differs from what a save would
// produce. Saving without a change would therefore show up as upper-case text.
TEST_P(EditCommand, ClosingWithoutAChangeWritesNothing) {
  std::string lower = Original;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  WriteFile(File, lower);  // readable, but not as the tool would write it
  WhenOpen([this](TTreeCollEdit& w) { User().Click(*w.Closebtn); });
  EXPECT_EQ(RunTool({"edit", File}).Status, 0);
  EXPECT_EQ(ReadFile(File), lower);
}

// A tree with a node of a class the tool lacks opens (it used to fail with "Class ... not
// found"), and closing it unchanged leaves the file as it was.
TEST_P(EditCommand, ATreeOfAClassTheToolLacksOpens) {
  std::string text = Original;
  const size_t at = text.find("5453616D706C654E6F6465");  // "TSampleNode"
  ASSERT_NE(at, std::string::npos);
  // The text form holds the name as hex, two digits per character. Offset 20 is the eleventh and
  // last letter, where 65 ("e") becomes 58 ("X"). The length stays the same, so the stored length
  // of the name remains correct.
  text.replace(at + 20, 2, "58");  // "TSampleNodX"
  WriteFile(File, text);
  WhenOpen([this](TTreeCollEdit& w) { User().Click(*w.Closebtn); });
  const auto run = RunTool({"edit", File});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(File), text);
}

// The class list offers the classes of the tree, generic nodes by the class of their stream
// (one deep down too), and adding one of those writes a node of that class.
TEST_P(EditCommand, TheClassListOffersTheClassesOfATreeReadWithoutThem) {
  // In the JSON form the classes come in tree order: the first child, its child D, the second.
  std::string json = RunTool({"convert", "--to", "json", File}).Out;
  const size_t first = json.find("TSampleNode");
  // The search goes on behind the first hit and finds the class of D, the child one level down.
  const size_t deep = json.find("TSampleNode", first + 1);
  ASSERT_NE(deep, std::string::npos);
  // Replaces one letter by one letter, so the offset in deep is still valid for the next line.
  json.replace(first + 10, 1, "X");
  json.replace(deep + 10, 1, "Y");
  WriteFile(File, json);
  // Converts the file in place back to text, so the edit command gets its usual format.
  ASSERT_EQ(RunTool({"convert", "--to", "text", File, File}).Status, 0);
  std::string offered, shown;
  // Only records what the window shows; the comparisons follow after the command has returned.
  // Index 2 is TSampleNodY, the class found only one level down.
  WhenOpen([&](TTreeCollEdit& w) {
    offered = w.DeptList->Items().Text();
    shown = w.DeptsTree->Items().GetFirstNode()->Text();
    User().Select(*w.DeptList, 2);
    User().Click(*w.Add);
    User().Click(*w.Closebtn);
  });
  const auto run = RunTool({"edit", File});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(offered, "TSampleNodX\r\nTSampleNode\r\nTSampleNodY\r\n");
  EXPECT_EQ(shown, "TSampleNodX");
  json = RunTool({"convert", "--to", "json", File}).Out;
  size_t count = 0;
  // The closing quote is part of the pattern, so only the complete name counts. The two hits are D
  // and the node that was just added.
  for (size_t at = json.find("\"class\": \"TSampleNodY\""); at != std::string::npos;
       at = json.find("\"class\": \"TSampleNodY\"", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u) << json;
}

// The new text goes to a temporary file that a rename puts in place. When the rename fails, the
// old file must be intact, the temporary one removed and the error reported under the file's name.
TEST_P(EditCommand, AFailedSaveLeavesTheOldFile) {
  quorvel_test::FailingFileSystem files;
  files.FailRename();
  WhenOpen([this](TTreeCollEdit& w) { AddAndClose(w); });
  const auto run = RunTool({"edit", File});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err.rfind("treecoll: " + File + ": ", 0), 0u) << run.Err;
  EXPECT_EQ(ReadFile(File), Original);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), {}), 1) << "no temporary left";
}

// No user steps are posted, as the error has to come before a modal window opens.
TEST_P(EditCommand, AFileThatIsNoTreeIsReportedAndOpensNoWindow) {
  WriteFile(File, "no tree here");
  const auto run = RunTool({"edit", File});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("Invalid tree text"), std::string::npos) << run.Err;
  EXPECT_TRUE(testing_forms::EditorWindows().empty());
}

}  // namespace
