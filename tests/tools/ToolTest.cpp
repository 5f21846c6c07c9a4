//===- tests/tools/ToolTest.cpp - treecoll dump, show and convert, exit statuses -===//
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "support/StreamBuilder.h"

namespace {

using namespace quorvel_test;
using namespace treecoll::testing;
namespace fs = std::filesystem;

// A final line break adds no empty entry, and empty text gives an empty vector, so the size is the
// number of printed lines.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class TreecollTool : public ::testing::Test {
 protected:
  // The test's name is part of the folder name, which keeps the tests of this fixture out of each
  // other's files. Dir is set here, so Path gives usable results only from this point on.
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("treecoll-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  // Only joins the names and creates nothing. Path("no/such/dir/x.tree") therefore names a file in
  // a missing folder, and Path("") still names the test folder itself; the error tests use both.
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

  fs::path Dir;
};

// The worked example's table: offset, bytes, meaning.
const struct {
  // Offset counts from the start of the stream, but the end offsets quoted in Meaning count from
  // the first byte after the enclosing body length. Caption of node 0.0 shows the difference: the
  // body length is at 106, so the body starts at 110, and end offset 16 leads to 126, where the
  // name Weight begins.
  size_t Offset;
  // Two-digit hex with single blanks between the bytes. The dump test depends on this, because it
  // takes the first double blank as the end of the column.
  const char* Bytes;
  const char* Meaning;
} kWorkedExample[] = {
    {0, "C3 00 00 00", "body length of the root: 195"},
    {4, "06 07 43 61 70 74 69 6F 6E", "name Caption"},
    {13, "10 00 00 00", "end offset 16"},
    {17, "06 01 52", "Caption value: string \"R\""},
    {20, "06 06 57 65 69 67 68 74", "name Weight"},
    {28, "20 00 00 00", "end offset 32"},
    {32, "01 00 00 00", "Weight value: 4-byte integer 1"},
    {36, "02 00 00 00", "the root has 2 children"},
    {40, "06 0B 54 53 61 6D 70 6C 65 4E 6F 64 65", "class name of node 0: TSampleNode"},
    {53, "59 00 00 00", "body length of node 0: 89"},
    {57, "06 07 43 61 70 74 69 6F 6E", "name Caption"},
    {66, "10 00 00 00", "end offset 16"},
    {70, "06 01 41", "Caption value: string \"A\""},
    {73, "06 06 57 65 69 67 68 74", "name Weight"},
    {81, "20 00 00 00", "end offset 32"},
    {85, "02 00 00 00", "Weight value: 4-byte integer 2"},
    {89, "01 00 00 00", "node 0 has 1 child"},
    {93, "06 0B 54 53 61 6D 70 6C 65 4E 6F 64 65", "class name of node 0.0: TSampleNode"},
    {106, "24 00 00 00", "body length of node 0.0: 36"},
    {110, "06 07 43 61 70 74 69 6F 6E", "name Caption"},
    {119, "10 00 00 00", "end offset 16"},
    {123, "06 01 44", "Caption value: string \"D\""},
    {126, "06 06 57 65 69 67 68 74", "name Weight"},
    {134, "20 00 00 00", "end offset 32"},
    {138, "04 00 00 00", "Weight value: 4-byte integer 4"},
    {142, "00 00 00 00", "node 0.0 has no children"},
    {146, "06 0B 54 53 61 6D 70 6C 65 4E 6F 64 65", "class name of node 1: TSampleNode"},
    {159, "24 00 00 00", "body length of node 1: 36"},
    {163, "06 07 43 61 70 74 69 6F 6E", "name Caption"},
    {172, "10 00 00 00", "end offset 16"},
    {176, "06 01 42", "Caption value: string \"B\""},
    {179, "06 06 57 65 69 67 68 74", "name Weight"},
    {187, "20 00 00 00", "end offset 32"},
    {191, "03 00 00 00", "Weight value: 4-byte integer 3"},
    {195, "00 00 00 00", "node 1 has no children"},
};

// The binary stream and the tree text must give the same table, with offsets that refer to the
// decoded stream in both cases.
TEST_F(TreecollTool, DumpListsOneLinePerRowOfTheWorkedExample) {
  for (const char* file : {"sample.stream", "sample.tree"}) {
    SCOPED_TRACE(file);
    const TRun r = RunTool({"dump", FixturePath(file)});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    const auto out = Lines(r.Out);
    // Must stop the test on a mismatch, because the loop uses the same index for the output and
    // the table.
    ASSERT_EQ(out.size(), std::size(kWorkedExample));
    for (size_t i = 0; i < out.size(); ++i) {
      const auto& row = kWorkedExample[i];
      std::istringstream line(out[i]);
      size_t offset = 0;
      line >> offset;
      EXPECT_EQ(offset, row.Offset) << out[i];
      const std::string rest = out[i].substr(10);  // offset column and two spaces
      EXPECT_EQ(rest.substr(0, rest.find("  ")), row.Bytes) << out[i];
      // The widest entry has 13 bytes, a tag, a length and the 11 letters of TSampleNode, and
      // takes 3 * 13 - 1 = 38 characters. Searching from there skips the padding of shorter rows
      // and the gap between the columns.
      const size_t meaning = rest.find_first_not_of(' ', 3 * 13 - 1);
      EXPECT_EQ(rest.substr(meaning), row.Meaning) << out[i];
    }
  }
}

TEST_F(TreecollTool, ShowPrintsTheOutline) {
  const std::string outline =
      "(root) Caption=\"R\" Weight=1\n"
      "  TSampleNode Caption=\"A\" Weight=2\n"
      "    TSampleNode Caption=\"D\" Weight=4\n"
      "  TSampleNode Caption=\"B\" Weight=3\n";
  EXPECT_EQ(RunTool({"show", FixturePath("sample.stream")}).Out, outline);
  // With "-" the input comes from standard input, and here it is the text form, so the form has to
  // be told from the content, not from a file name.
  const TRun fromInput = RunTool({"show", "-"}, ReadFile(FixturePath("sample.tree")));
  EXPECT_EQ(fromInput.Status, 0);
  EXPECT_EQ(fromInput.Out, outline);
}

// Valid UTF-8 as it is, other bytes escaped; long strings cut unless asked for whole.
TEST_F(TreecollTool, ShowPrintsUtf8AndCutsLongStringsUnlessAskedNotTo) {
  // Builds a root with just a Caption, writing each length as one byte and padding the integers
  // with three zeros. The end offset is 13 (9 name bytes and the 4-byte field) plus the value. The
  // body is 19 bytes longer than the caption, so captions may have at most 236 bytes before that
  // length byte overflows.
  const auto stringStream = [](const std::string& Caption) {
    const std::string value = "\x06" + std::string(1, static_cast<char>(Caption.size())) + Caption;
    const std::string record = std::string("\x06\x07") + "Caption" +
                               std::string(1, static_cast<char>(13 + value.size())) +
                               std::string(3, '\0') + value;
    const std::string body = record + std::string(4, '\0');
    return std::string(1, static_cast<char>(body.size())) + std::string(3, '\0') + body;
  };
  // The literals are split before the letter e because a hex escape takes in every hex digit that
  // follows it. FF never occurs in UTF-8, and C3 needs a continuation byte that 01 is not, so
  // these bytes come out escaped, as does the quote.
  EXPECT_EQ(RunTool({"show", "-"}, stringStream("Gr\xC3\xB6\xC3\x9F"
                                                "e \xE2\x82\xAC\xFF\xC3\x01\""))
                .Out,
            "(root) Caption=\"Gr\xC3\xB6\xC3\x9F"
            "e \xE2\x82\xAC\\xFF\\xC3\\x01\\\"\"\n");
  const std::string longCaption(100, 'x');
  EXPECT_EQ(RunTool({"show", "-"}, stringStream(longCaption)).Out,
            "(root) Caption=\"" + std::string(64, 'x') + "\"... (100 bytes)\n");
  EXPECT_EQ(RunTool({"show", "--whole-strings", "-"}, stringStream(longCaption)).Out,
            "(root) Caption=\"" + longCaption + "\"\n");
}

// A property with nothing but single bytes 0 and 1 across the stream is a Boolean; one that also
// holds strings or other ordinals keeps its empty string and its numbers.
TEST_F(TreecollTool, ShowNamesBooleansByEveryValueOfTheirProperty) {
  // Parent and child carry the same three properties, and a lone zero byte means something
  // different in each: an empty string for Caption, False for Flag and 0 for Level. The root's
  // line is printed first but depends on the child's values, so the choice needs the whole stream
  // to have been looked at.
  const std::string child = TBody()
                                .Record("Caption", Str("x"))
                                .Record("Flag", Tag(0))
                                .Record("Level", "\x05")
                                .Raw(Int32(0))
                                .Framed();
  const std::string stream = TBody()
                                 .Record("Caption", Tag(0))
                                 .Record("Flag", "\x01")
                                 .Record("Level", Tag(0))
                                 .Raw(Int32(1) + Str("TNode") + child)
                                 .Framed();
  EXPECT_EQ(RunTool({"show", "-"}, stream).Out,
            "(root) Caption=\"\" Flag=True Level=0\n"
            "  TNode Caption=\"x\" Flag=False Level=5\n");
  // The items of a collection value share their properties.
  const std::string items =
      TBody()
          .Record("Items", Tag(0x0E) + Int32(2) + TBody().Record("Mode", "\x01").Framed() +
                               TBody().Record("Mode", "\x03").Framed())
          .Raw(Int32(0))
          .Framed();
  // Mode of the first item is 1 and could pass for True, but the 3 in the second item makes it a
  // number in both.
  EXPECT_EQ(RunTool({"show", "-"}, items).Out, "(root) Items[0].Mode=1 Items[1].Mode=3\n");
}

// What make demo runs: the file it leaves is the worked example's 199 bytes as a tree file.
TEST_F(TreecollTool, DemoSavesTheWorkedExampleAndPrintsWhatItLoaded) {
  // The current folder belongs to the whole process, so it is put back right after the run, before
  // any check can end the test or another test starts.
  const fs::path previous = fs::current_path();
  fs::current_path(Dir);  // the default file goes to the working folder
  const TRun r = RunTool({"demo"});
  fs::current_path(previous);
  const std::string tree = ReadFile(FixturePath("sample.tree"));
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(ReadFile(Path("sample.tree")), tree);
  EXPECT_EQ(r.Out,
            "Saved the tree R{A{D}, B} of TSampleNode nodes to sample.tree (416 bytes) and loaded "
            "it into a new root:\n"
            "R (Weight 1)\n"
            "  A (Weight 2)\n"
            "    D (Weight 4)\n"
            "  B (Weight 3)\n"
            "\nThe tree file:\n" +
                tree);

  const TRun toOutput = RunTool({"demo", "-"});
  EXPECT_EQ(toOutput.Status, 0);
  // Compares only the tail, since the report is printed ahead of the tree text.
  EXPECT_EQ(toOutput.Out.substr(toOutput.Out.size() - tree.size()), tree);
  // The tool does not create missing folders for its output; the run fails with status 1.
  EXPECT_EQ(RunTool({"demo", Path("no/such/dir/sample.tree")}).Status, 1);
}

// The second conversion reads the file written by the first, so the steps have to stay in this
// order. Together they show that going to text and back returns the original bytes.
TEST_F(TreecollTool, ConvertCarriesTheBytesBothWays) {
  const std::string stream = ReadFile(FixturePath("sample.stream"));
  const std::string tree = ReadFile(FixturePath("sample.tree"));
  EXPECT_EQ(
      RunTool({"convert", "--to", "text", FixturePath("sample.stream"), Path("a.tree")}).Status, 0);
  EXPECT_EQ(ReadFile(Path("a.tree")), tree);
  EXPECT_EQ(RunTool({"convert", "--to", "binary", Path("a.tree"), Path("a.bin")}).Status, 0);
  EXPECT_EQ(ReadFile(Path("a.bin")), stream);

  // Standard input and output; text in any accepted shape comes out as the tree file.
  std::string sloppy = tree.substr(1);
  // The text has already lost its first character and now gets lower-case digits too, yet the
  // output must equal the regular tree file. The cast to unsigned char is needed because tolower
  // is undefined for negative values other than EOF.
  for (char& c : sloppy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const TRun r = RunTool({"convert", "--to", "text", "-", "-"}, sloppy);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, tree);
  EXPECT_EQ(RunTool({"convert", "--to", "binary", "-", "-"}, tree).Out, stream);
}

// Status 2 stands for a wrong command line and status 1 for a run that failed on its files or
// their content. The first case passes no arguments at all.
TEST_F(TreecollTool, BadInputAndBadUsageHaveTheirStatuses) {
  // This content has to be in place before the table runs, because one of its rows converts
  // bad.txt into this very file and the check after the loop looks for the old text.
  WriteFile(Path("old.tree"), "previous");
  // The offset in the expected message counts the brace as character 0, which puts the G at 4.
  WriteFile(Path("bad.txt"), "{0A1G}");
  const struct {
    std::vector<std::string> Args;
    std::string Input;
    int Status;
    std::string Err;  // the first line
  } rows[] = {
      {{}, "", 2, "treecoll: A subcommand is required"},
      {{"frobnicate"},
       "",
       2,
       "treecoll: 'frobnicate' is not a treecoll command; see 'treecoll --help'"},
      {{"--versoin"},
       "",
       2,
       "treecoll: '--versoin' is not a treecoll option; see 'treecoll --help'"},
      {{"-v", "show", "a"},
       "",
       2,
       "treecoll: '-v' is not a treecoll option; see 'treecoll --help'"},
      {{"dump"}, "", 2, "treecoll: FILE is required"},
      {{"dump", "a", "b"}, "", 2, "treecoll: The following argument was not expected: b"},
      {{"convert", "--to", "xml", "a", "b"},
       "",
       2,
       "treecoll: --to: xml not in {text,binary,json,form-text,form-binary}"},
      {{"convert", "a", "b"}, "", 2, "treecoll: --to is required"},
      {{"dump", Path("missing")},
       "",
       1,
       "treecoll: " + Path("missing") + ": No such file or directory"},
      {{"show", Path("")}, "", 1, "treecoll: " + Path("") + ": Is a directory"},
      {{"dump", "-"}, "", 1, "treecoll: -: the file is empty"},
      {{"show", Path("bad.txt")},
       "",
       1,
       "treecoll: " + Path("bad.txt") +
           ": Invalid tree text: character 'G' at offset 4 is not a hex digit"},
      {{"convert", "--to", "text", Path("bad.txt"), Path("old.tree")},
       "",
       1,
       "treecoll: " + Path("bad.txt") +
           ": Invalid tree text: character 'G' at offset 4 is not a hex digit"},
      {{"convert", "--to", "text", FixturePath("sample.stream"), Path("no/such/dir/x.tree")},
       "",
       1,
       "treecoll: " + Path("no/such/dir/x.tree") + ": Cannot create file "},
  };
  for (const auto& row : rows) {
    const TRun r = RunTool(row.Args, row.Input);
    SCOPED_TRACE(r.Err);
    EXPECT_EQ(r.Status, row.Status);
    // Cuts the first line to the length of the expected text, so an entry may be just a beginning.
    // "Cannot create file " uses this to leave the rest of the message open.
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')).substr(0, row.Err.size()), row.Err);
    // The first line break must also be the last character. Usage errors are exempt and may print
    // more lines.
    if (row.Status == 1) {
      EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line";
    }
  }
  EXPECT_EQ(ReadFile(Path("old.tree")), "previous");  // a failed convert leaves OUT alone

  // Asking for help is no error: the status is 0 and the text goes to standard output, where the
  // usage line names the subcommand.
  for (const char* command : {"demo", "dump", "show", "convert"}) {
    const TRun help = RunTool({command, "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: treecoll " + std::string(command)), std::string::npos);
  }
}

// Whatever the input, dump and show end with status 0 or 1 and at most a one-line message.
TEST_F(TreecollTool, DumpAndShowNeverCrashOnDamagedInput) {
  const std::string stream = ReadFile(FixturePath("sample.stream"));
  const std::string tree = ReadFile(FixturePath("sample.tree"));
  // Runs both commands on one input. The ASSERT macros return from this lambda only, so after a
  // failure the loops below carry on with the next input.
  auto check = [](const std::string& Input, bool MustFail) {
    for (const char* command : {"dump", "show"}) {
      const TRun r = RunTool({command, "-"}, Input);
      ASSERT_TRUE(r.Status == 0 || r.Status == 1) << command;
      if (MustFail) {
        ASSERT_EQ(r.Status, 1) << command << " of " << Input.size() << " bytes";
      }
      if (r.Status == 1) {
        // The message has to begin with the program name and "-", the name under which standard
        // input is reported.
        ASSERT_EQ(r.Err.rfind("treecoll: -: ", 0), 0u) << r.Err;
        ASSERT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
      }
    }
  };
  // Every truncation of either form is an error, never a partial success.
  for (size_t n = 0; n < stream.size(); ++n) check(stream.substr(0, n), true);
  // Stops at cuts that remove at least four characters. Shorter cuts touch just the end of the
  // text and nothing is claimed about them here.
  for (size_t n = 0; n + 3 < tree.size(); ++n) check(tree.substr(0, n), true);
  // Every byte of the stream replaced by a few telling values.
  for (size_t i = 0; i < stream.size(); ++i) {
    // 06 and 0C are tags of string values, so they can turn other bytes into the start of a
    // string. In the top byte of a length, 7F gives a huge positive number and FF a negative one.
    for (char c : {'\x00', '\x06', '\x0C', '\x7F', '\xFF'}) {
      std::string damaged = stream;
      damaged[i] = c;
      // No failure is demanded, because some changes leave a valid stream. Putting 7F in place of
      // the R at offset 19, for example, only changes the caption.
      check(damaged, false);
    }
  }
  // The fixed seed, with a generator whose sequence the standard defines, makes each run try the
  // same inputs, so a failure can be repeated.
  std::mt19937 random(11);
  for (int i = 0; i < 200; ++i) {
    std::string noise(random() % 64, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    check(noise, false);
    // Noise alone tends to fail at the first body length. A valid beginning of 0 to 198 bytes lets
    // the damage start deeper in the tree.
    check(stream.substr(0, random() % stream.size()) + noise, false);
  }
}

}  // namespace
