//===- tests/tools/DialectOptionTest.cpp - treecoll --dialect on the form commands -===//
#include <gtest/gtest.h>

#include <string>

#include "ToolSupport.h"

namespace {

using namespace treecoll::testing;

std::string ComponentFixture(const std::string& Name) {
  return std::string(QUORVEL_FIXTURES) + "/component/" + Name;
}

// peer_dialect.bin was written by Free Pascal's Classes unit, whose tag 21 is a wide string.
TEST(TreecollDialect, FormsOfTheFreePascalDialectConvertBothWays) {
  const std::string theirs = ReadFile(ComponentFixture("peer_dialect.bin"));
  const std::string text = ReadFile(ComponentFixture("peer_dialect.txt"));
  const TRun toText =
      RunTool({"convert", "--dialect", "fpc", "--to", "form-text", "-", "-"}, theirs);
  EXPECT_EQ(toText.Status, 0) << toText.Err;
  EXPECT_EQ(toText.Out, text);
  std::string ours = theirs;
  ours[ours.find('\x15')] = '\x12';  // the tag both write for a wide string
  EXPECT_EQ(RunTool({"convert", "--dialect", "fpc", "--to", "form-binary", "-", "-"}, text).Out,
            ours);
  EXPECT_EQ(RunTool({"show", "--dialect", "fpc", "-"}, theirs).Status, 0);
  EXPECT_EQ(RunTool({"dump", "--dialect", "FPC", "-"}, theirs).Status, 0);
  // The host's dialect is the default, also after a run that chose another.
  EXPECT_NE(RunTool({"convert", "--to", "form-text", "-", "-"}, theirs).Out, text);
  EXPECT_NE(RunTool({"show", "--dialect", "pascal", "-"}, theirs).Status, 0);
}

// The help (and so the man page) names the dialects as the option takes them.
TEST(TreecollDialect, TheHelpNamesTheDialects) {
  for (const char* command : {"show", "dump", "convert"}) {
    const std::string help = RunTool({command, "--help"}).Out;
    EXPECT_NE(help.find("--dialect NAME:{host,fpc}"), std::string::npos) << help;
  }
}

}  // namespace
