//===- tests/tools/DiffTest.cpp - treecoll diff and the JSON form through convert -===//
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ToolSupport.h"

namespace {

using namespace treecoll::testing;
namespace fs = std::filesystem;

// A node of the JSON form with a caption and a weight; `Children` is the JSON of its children.
std::string Node(const std::string& Caption, int Weight, const std::string& Children = "",
                 bool Root = false) {
  return std::string("{") + (Root ? "" : "\"class\": \"TSampleNode\", ") +
         "\"properties\": [{\"name\": \"Caption\", \"tag\": \"string\", \"value\": \"" + Caption +
         "\"}, {\"name\": \"Weight\", \"tag\": \"integer\", \"value\": " + std::to_string(Weight) +
         "}], \"children\": [" + Children + "]}";
}

class TreecollDiff : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("treecoll-diff-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string File(const std::string& Name, const std::string& Content) const {
    const std::string path = (Dir / Name).string();
    WriteFile(path, Content);
    return path;
  }
  fs::path Dir;
};

// R{A{D}, B}, as in the sample tree file.
const std::string kSample = Node("R", 1, Node("A", 2, Node("D", 4)) + ", " + Node("B", 3), true);

TEST_F(TreecollDiff, ReportsEachDifferenceOnALine) {
  struct TCase {
    const char* What;
    std::string Changed;
    const char* Lines;
  };
  const TCase cases[] = {
      {"value", Node("R", 1, Node("A", 5, Node("D", 4)) + ", " + Node("B", 3), true),
       "changed R.A Weight: 2 -> 5\n"},
      {"added", Node("R", 1, Node("A", 2, Node("D", 4)) + ", " + Node("B", 3, Node("E", 6)), true),
       "added R.B.E (TSampleNode)\n"},
      {"removed", Node("R", 1, Node("A", 2) + ", " + Node("B", 3), true),
       "removed R.A.D (TSampleNode)\n"},
      {"moved", Node("R", 1, Node("A", 2) + ", " + Node("B", 3, Node("D", 4)), true),
       "moved R.A.D -> R.B.D\n"},
      {"reordered", Node("R", 1, Node("B", 3) + ", " + Node("A", 2, Node("D", 4)), true),
       "reordered R: the order of its children\n"},
  };
  const std::string sample = FixturePath("sample.tree");
  for (const TCase& c : cases) {
    const TRun run = RunTool({"diff", sample, File("changed.json", c.Changed)});
    EXPECT_EQ(run.Status, 1) << c.What << run.Err;
    EXPECT_EQ(run.Out, c.Lines) << c.What;
  }
}

// Any mix of forms: a tree file against its own JSON form and raw stream is equal.
TEST_F(TreecollDiff, EqualTreesInOtherFormsExitZero) {
  const std::string sample = FixturePath("sample.tree");
  const std::string json = File("sample.json", kSample);
  EXPECT_EQ(RunTool({"diff", sample, json}).Status, 0);
  EXPECT_EQ(RunTool({"diff", FixturePath("sample.stream"), json}).Status, 0);
  const TRun bad = RunTool({"diff", sample, File("bad.json", "{\"properties\": [}")});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Err.find("line 1, column 17"), std::string::npos) << bad.Err;
  EXPECT_EQ(RunTool({"diff", sample, (Dir / "missing").string()}).Status, 2);
}

TEST_F(TreecollDiff, ConvertGoesToJsonAndBackByteForByte) {
  const std::string sample = FixturePath("sample.tree");
  const std::string json = (Dir / "sample.json").string();
  ASSERT_EQ(RunTool({"convert", "--to", "json", sample, json}).Status, 0);
  EXPECT_EQ(ReadFile(json).rfind("{\n  \"properties\": [\n", 0), 0u);
  EXPECT_EQ(RunTool({"convert", "--to", "json", sample}).Out, ReadFile(json));  // textconv's call
  const TRun text = RunTool({"convert", "--to", "text", json, "-"});
  EXPECT_EQ(text.Status, 0);
  EXPECT_EQ(text.Out, ReadFile(sample));
  const TRun bad = RunTool({"convert", "--to", "binary", "-", "-"}, "{\"properties\": 3}");
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("(line 1, column 17)"), std::string::npos) << bad.Err;
}

// A form's trees appear in its JSON form as trees; the JSON gives the form back byte for byte
// and diff compares the trees of two forms by their paths.
TEST_F(TreecollDiff, FormFilesGoToJsonWithTheirTreesAsTrees) {
  const std::string form = std::string(QUORVEL_FIXTURES) + "/component/two_trees.txt";
  const std::string json = (Dir / "form.json").string();
  ASSERT_EQ(RunTool({"convert", "--to", "json", form, json}).Status, 0);
  const std::string text = ReadFile(json);
  EXPECT_NE(text.find("\"path\": \"Form1.Sample.items\", \"tree\": {"), std::string::npos);
  EXPECT_NE(text.find("\"class\": \"TSampleNode\""), std::string::npos);
  EXPECT_EQ(RunTool({"convert", "--to", "form-text", json, "-"}).Out, ReadFile(form));
  EXPECT_EQ(RunTool({"diff", form, json}).Status, 0);

  std::string edited = text;
  const size_t weight = edited.find("\"value\": 2}");
  ASSERT_NE(weight, std::string::npos);
  edited.replace(weight, 11, "\"value\": 9}");
  const TRun run = RunTool({"diff", form, File("edited.json", edited)});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "Form1.Sample.items: changed R.A Weight: 2 -> 9\n");
}

// A form file against a single tree: the tree --tree names, or the form's only one; a form of
// several trees without --tree, a name that fits no tree, and --tree without a form are bad input.
TEST_F(TreecollDiff, AFormAgainstOneTreeComparesTheTreeNamedOrItsOnlyOne) {
  const std::string form = std::string(QUORVEL_FIXTURES) + "/component/two_trees.txt";
  std::string oneTree = ReadFile(form);
  const size_t plain = oneTree.find("  object Plain");
  ASSERT_NE(plain, std::string::npos);
  oneTree.erase(plain, oneTree.find("  end", plain) + 7 - plain);
  const std::string single = File("one_tree.txt", oneTree);
  const std::string sample = FixturePath("sample.tree");
  const std::string json = File("sample.json", kSample);
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    const char* Says;  // in the output or the message
  };
  const TCase cases[] = {
      {{"diff", "--tree", "Sample", form, sample}, 0, ""},
      {{"diff", json, "--tree", "Form1.Sample.items", form}, 0, ""},
      {{"diff", "--tree", "Plain", form, sample}, 1, "added R.A (TSampleNode)"},
      {{"diff", single, sample}, 0, ""},
      {{"diff", form, sample}, 2, "2 trees (Form1.Sample.items, Form1.Plain.items); choose one"},
      {{"diff", "--tree", "Nope", form, sample}, 2, "no tree of the form is named Nope"},
      {{"diff", "--tree", "Sample", sample, json}, 2, "--tree chooses a tree of a form file"},
  };
  for (const TCase& c : cases) {
    const TRun run = RunTool(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args[2] << run.Err;
    EXPECT_NE((run.Out + run.Err).find(c.Says), std::string::npos) << c.Args[2] << run.Err;
  }
  // Two forms still compare tree by tree, and --tree narrows that to one.
  EXPECT_EQ(RunTool({"diff", form, single}).Out, "Form1.Plain.items: removed tree\n");
  EXPECT_EQ(RunTool({"diff", "--tree", "Sample", form, single}).Status, 0);
}

}  // namespace
