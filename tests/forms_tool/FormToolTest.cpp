//===- forms_tool/FormToolTest.cpp - treecoll show, dump and convert on form files ===//
#include <gtest/gtest.h>

#include <string>

#include "component/StreamVariants.h"
#include "tools/ToolSupport.h"

using component_test::Fixture;
using component_test::TTempDir;
using treecoll::testing::ReadFile;
using treecoll::testing::RunTool;
using treecoll::testing::TRun;
using treecoll::testing::WriteFile;

namespace {

// two_trees.txt: a form whose root collections hold the worked example, a single
// TTreeCollection child, and an empty tree (which stores no "items").
const std::string kOutline =
    "Form1.Sample.items:\n"
    "(root) Caption=\"R\" Weight=1\n"
    "  TSampleNode Caption=\"A\" Weight=2\n"
    "    TSampleNode Caption=\"D\" Weight=4\n"
    "  TSampleNode Caption=\"B\" Weight=3\n"
    "Form1.Plain.items:\n"
    "(root)\n"
    "  TTreeCollection\n";

// Converts with the tool itself, by way of files. The status is checked with EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::string Binary(const std::string& Text) {
  TTempDir dir;
  WriteFile(dir / "form.txt", Text);
  EXPECT_EQ(RunTool({"convert", "--to", "form-binary", dir / "form.txt", dir / "form.bin"}).Status,
            0);
  return ReadFile(dir / "form.bin");
}

TEST(FormTool, ShowOutlinesEveryTreeOfATextOrBinaryForm) {
  const std::string text = Fixture("two_trees.txt");
  EXPECT_EQ(RunTool({"show", "-"}, text).Out, kOutline);
  const std::string binary = Binary(text);
  // Fatal, since the checks below would say little if the conversion had not produced a binary
  // form.
  ASSERT_EQ(binary.substr(0, 4), "TPF0");
  EXPECT_EQ(RunTool({"show", "-"}, binary).Out, kOutline);
  // Behind a resource header too, and with lone LF line ends.
  std::string lf = text;
  // Removes just the CR of each CRLF pair; the LF stays, and the loop ends when no pair is left.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  EXPECT_EQ(RunTool({"show", "-"}, lf).Out, kOutline);
  // The header holds zero bytes, the first at index 2, so its length of 16 is given; without it
  // the string would end there.
  const std::string resource = std::string("\xFF\x0A\x00TFORM1\x00\x30\x10\0\0\0\0", 16) + binary;
  EXPECT_EQ(RunTool({"show", "-"}, resource).Out, kOutline);
}

// Both root collections must be listed. The first heading has to be the very first line, while the
// second is searched with a line break on either side, so that it counts only as a whole line.
TEST(FormTool, DumpListsEachTreeUnderItsPath) {
  const TRun r = RunTool({"dump", "-"}, Fixture("two_trees.txt"));
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), "Form1.Sample.items:");
  EXPECT_NE(r.Out.find("\nForm1.Plain.items:\n"), std::string::npos);
  EXPECT_NE(r.Out.find("TTreeCollection"), std::string::npos);
}

TEST(FormTool, ConvertTurnsAFormBetweenItsBinaryAndTextForms) {
  const std::string text = Fixture("two_trees.txt");
  TTempDir dir;
  WriteFile(dir / "form.txt", text);
  // Fatal, because the next conversion reads the file this one writes.
  ASSERT_EQ(RunTool({"convert", "--to", "form-binary", dir / "form.txt", dir / "form.bin"}).Status,
            0);
  ASSERT_EQ(RunTool({"convert", "--to", "form-text", dir / "form.bin", dir / "back.txt"}).Status,
            0);
  // Compared byte for byte, line ends included, so the fixture must be laid out exactly as the
  // tool writes text.
  EXPECT_EQ(ReadFile(dir / "back.txt"), text);
  // A form with a single tree gives that tree to the tree formats.
  const std::string plain =
      "object Plain: TRootCollection\r\n  items = {\r\n"
      "    1D00000001000000060F5454726565436F6C6C656374696F6E04000000000000\r\n"
      "    00}\r\nend\r\n";
  // The result is the bare content of `items`: 32 bytes from the first hex line and one from the
  // second, joined to 33. The length is given because the bytes include zeros.
  EXPECT_EQ(RunTool({"convert", "--to", "binary", "-", "-"}, plain).Out,
            std::string("\x1D\0\0\0\x01\0\0\0\x06\x0FTTreeCollection\x04\0\0\0\0\0\0\0", 33));
}

TEST(FormTool, DamagedFormsReportTheHostErrorOnOneLine) {
  const struct {
    std::vector<std::string> Args;
    std::string Input;
    std::string Err;
  } rows[] = {
      {{"show", "-"}, "object A: T\n  Tag = 1\n", "treecoll: -: Identifier expected on line 3\n"},
      {{"dump", "-"},
       std::string("TPF0\x01T\x00\x01P\x17", 10),
       "treecoll: -: Invalid stream format\n"},
      {{"show", "-"},
       std::string("TPF0\x01T\x00\x05items\x0A\x09\x00\x00\x00\x01", 17),
       "treecoll: -: Stream read error\n"},
      {{"convert", "--to", "form-text", "-", "-"}, "{0102}", "treecoll: -: not a form file\n"},
      {{"convert", "--to", "binary", "-", "-"},
       "object A: T\nend\n",
       "treecoll: -: the form holds no tree\n"},
  };
  // An image that ends before the file: the bytes after it would be lost by every reader.
  const std::string image = Binary(Fixture("two_trees.txt"));
  // The offset reported is the size of the intact image, which is where the added bytes begin: two
  // control bytes and the four letters of "wide" make the 6.
  const std::string trailing = "treecoll: -: the form ends at offset " +
                               std::to_string(image.size()) +
                               ", before the end of the file: 6 bytes after it\n";
  for (const char* command : {"show", "dump"}) {
    EXPECT_EQ(RunTool({command, "-"}, image + "\x06\x04wide").Err, trailing);
  }
  // Converting must refuse the same input with the same words as show and dump.
  EXPECT_EQ(RunTool({"convert", "--to", "form-text", "-", "-"}, image + "\x06\x04wide").Err,
            trailing);
  for (const auto& row : rows) {
    // The rows share their checks, so the trace tells which one failed.
    SCOPED_TRACE(row.Err);
    const TRun r = RunTool(row.Args, row.Input);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, row.Err);
  }
}

}  // namespace
