//===- tests/tools/ProcessTest.cpp - The treecoll executable over the mistakes users make -===//
//
// Runs the built executable as a child process through the shell, so that what is tested is
// what users meet: its real standard streams (full, closed), its environment (no display) and
// its exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ToolSupport.h"
#include "Treecoll.h"
#include "tools/treecoll/SampleNode.h"

namespace {

using namespace treecoll::testing;
namespace fs = std::filesystem;

struct TProcessRun {
  int Status;
  std::string Out, Err;
};

class TreecollProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("treecoll-process-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

  // Runs `treecoll Args` in the test's folder with `Input` in the file "in"; `Streams` are shell
  // redirections ("> /dev/full"), `Env` settings for env(1). Standard output goes to a file
  // unless `Streams` redirects it.
  TProcessRun Run(const std::string& Args, const std::string& Input = "",
                  const std::string& Streams = "", const std::string& Env = "") {
    WriteFile(Path("in"), Input);
    const std::string out = Streams.find('>') == std::string::npos ? " > out" : "";
    const std::string command = "cd '" + Dir.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Env +
                                " " + TREECOLL_EXECUTABLE + " " + Args + out + " 2> err " +
                                Streams + (Streams.find('<') == std::string::npos ? " < in" : "");
    const int status = std::system(command.c_str());
    TProcessRun r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                  ReadFile(Path("out")), ReadFile(Path("err"))};
    fs::remove(Path("out"));
    return r;
  }

  fs::path Dir;
};

const std::string kOutline =
    "(root) Caption=\"R\" Weight=1\n"
    "  TSampleNode Caption=\"A\" Weight=2\n"
    "    TSampleNode Caption=\"D\" Weight=4\n"
    "  TSampleNode Caption=\"B\" Weight=3\n";

std::string Fixture(const std::string& Folder, const std::string& Name) {
  return ReadFile(std::string(QUORVEL_FIXTURES) + "/" + Folder + "/" + Name);
}

// The first bytes of an executable: what "treecoll convert --to text /bin/ls" was given.
const std::string kProgram = std::string(
    "\x7F"
    "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0",
    20);

TEST_F(TreecollProcess, AnswersEveryMistakeWithItsStatusAndMessage) {
  const std::string tree = Fixture("text", "sample.tree");
  const std::string stream = Fixture("text", "sample.stream");
  const std::string form = Fixture("component", "two_trees.txt");
  fs::create_directory(Path("folder"));
  const struct {
    std::string Args;
    std::string Input;
    std::string Streams;  // shell redirections
    std::string Env;
    int Status;
    std::string Err;        // the start of standard error: the message, or "" for none at all
    std::string Out = "-";  // the whole of standard output; "-": not checked
  } rows[] = {
      // The command line.
      {"shwo in", tree, "", "", 2,
       "treecoll: 'shwo' is not a treecoll command; see 'treecoll --help'\n", ""},
      {"help nosuch", "", "", "", 2,
       "treecoll: 'nosuch' is not a treecoll command; see 'treecoll --help'\n"},
      {"--version", "", "", "", 0, "", "treecoll " + std::string(TREECOLL_VERSION) + "\n"},
      {"", "", "", "", 2, "treecoll: A subcommand is required"},
      // Output that cannot be written is never lost in silence.
      {"show in", tree, "> /dev/full", "", 1,
       "treecoll: standard output: No space left on device\n"},
      {"dump in", tree, "> /dev/full", "", 1,
       "treecoll: standard output: No space left on device\n"},
      {"demo -", "", "> /dev/full", "", 1, "treecoll: standard output: No space left on device\n"},
      {"convert --to binary in -", tree, "> /dev/full", "", 1,
       "treecoll: standard output: No space left on device\n"},
      {"--version", "", "> /dev/full", "", 1,
       "treecoll: standard output: No space left on device\n"},
      {"show in", tree, ">&-", "", 1, "treecoll: standard output: Bad file descriptor\n"},
      {"show -", "", "<&-", "", 1, "treecoll: -: cannot read standard input: Bad file descriptor\n",
       ""},
      {"convert --to text in folder", stream, "", "", 1, "treecoll: folder: "},
      {"convert --to text in no/such/x.tree", stream, "", "", 1, "treecoll: no/such/x.tree: "},
      // What people do to text files.
      {"show in", "\xEF\xBB\xBF\r\n\n  " + tree, "", "", 0, "", kOutline},
      {"show in", "\n\n" + tree.substr(0, tree.size() - 2), "", "", 0, "", kOutline},
      // Anything that is none of the formats is refused by every command alike.
      {"show in", kProgram, "", "", 1,
       "treecoll: in: not a tree file, hex text, form file or tree stream (at stream offset 0: ",
       ""},
      {"dump in", kProgram, "", "", 1,
       "treecoll: in: not a tree file, hex text, form file or tree stream (at stream offset 0: ",
       ""},
      {"convert --to text in out.tree", kProgram, "", "", 1,
       "treecoll: in: not a tree file, hex text, form file or tree stream (at stream offset 0: "},
      // Damage near the end: show prints nothing, convert writes nothing.
      {"show in", stream.substr(0, 195) + std::string("\x07\0\0\0", 4), "", "", 1,
       "treecoll: in: at stream offset ", ""},
      {"convert --to text in out.tree", stream.substr(0, 195) + std::string("\x07\0\0\0", 4), "",
       "", 1, "treecoll: in: at stream offset "},
      // Bytes after the root.
      {"show in", stream + "xyz", "", "", 0,
       "treecoll: in: warning: 3 bytes after the root object, not read\n", kOutline},
      // Form files.
      {"convert --to text in out.tree", form, "", "", 1,
       "treecoll: in: the form holds 2 trees (Form1.Sample.items, Form1.Plain.items); choose "
       "one with --tree NAME\n"},
      {"convert --tree Sample --to text in -", form, "", "", 0, "", tree},
      {"convert --tree Nope --to text in -", form, "", "", 1,
       "treecoll: in: no tree of the form is named Nope; it holds Form1.Sample.items, "
       "Form1.Plain.items\n",
       ""},
      {"convert --tree Sample --to text in -", tree, "", "", 1,
       "treecoll: in: --tree chooses a tree of a form file"},
      // The editor window.
      {"edit in", tree, "", "", 1, "treecoll: edit: no display to show the window on"},
      {"edit in", tree, "", "QT_QPA_PLATFORM=offscreen", 1,
       "treecoll: edit: QT_QPA_PLATFORM=offscreen shows the window nowhere"},
      {"edit in --screenshot out.png", tree, "", "", 0, ""},
      {"edit in --screenshot no/such/out.png", tree, "", "", 1,
       "treecoll: no/such/out.png: cannot write the picture: No such file or directory\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("treecoll " + row.Args + " " + row.Streams + " " + row.Env);
    fs::remove(Path("out.tree"));
    const TProcessRun r = Run(row.Args, row.Input, row.Streams, row.Env);
    EXPECT_EQ(r.Status, row.Status);
    if (row.Err.empty()) {
      EXPECT_EQ(r.Err, "");
    } else {
      EXPECT_EQ(r.Err.substr(0, row.Err.size()), row.Err) << r.Err;
    }
    if (row.Out != "-") {
      EXPECT_EQ(r.Out, row.Out);
    }
    if (row.Status != 0) {
      EXPECT_FALSE(fs::exists(Path("out.tree")));
    }
  }
}

// "-" stands for standard input or output wherever a file is named.
TEST_F(TreecollProcess, StandardStreamsStandInForFiles) {
  const std::string tree = Fixture("text", "sample.tree");
  const TProcessRun picture = Run("edit - --screenshot -", tree);
  EXPECT_EQ(picture.Status, 0) << picture.Err;
  EXPECT_EQ(picture.Err, "");
  EXPECT_EQ(picture.Out.substr(0, 8), "\x89PNG\r\n\x1A\n");
  const TProcessRun demo = Run("demo -");
  EXPECT_EQ(demo.Status, 0);
  EXPECT_EQ(demo.Out.substr(demo.Out.size() - tree.size()), tree);
  EXPECT_EQ(Run("convert --to binary - -", tree).Out, Fixture("text", "sample.stream"));
}

// Every failed create or write names the system's reason.
TEST_F(TreecollProcess, FailedWritesNameTheSystemsReason) {
  const std::string stream = Fixture("text", "sample.stream");
  fs::create_directory(Path("folder"));
  EXPECT_NE(Run("convert --to text in folder", stream).Err.find("Is a directory"),
            std::string::npos);
  EXPECT_NE(
      Run("convert --to text in no/such/x.tree", stream).Err.find("No such file or directory"),
      std::string::npos);
  EXPECT_NE(Run("demo no/such/x.tree").Err.find("No such file or directory"), std::string::npos);
  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directory(Path("locked"));
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(Run("convert --to text in locked/x.tree", stream).Err.find("Permission denied"),
              std::string::npos);
  }
}

// The completion script, sourced into bash, completes what the command table declares.
TEST_F(TreecollProcess, TheBashCompletionKnowsTheCommandsAndTheirOptions) {
  const TProcessRun script = Run("--bash-completion");
  ASSERT_EQ(script.Status, 0);
  WriteFile(Path("treecoll.bash"), script.Out);
  const auto complete = [&](const std::string& Words) {
    WriteFile(Path("complete.sh"), "source treecoll.bash\nCOMP_WORDS=(" + Words +
                                       ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_treecoll\n"
                                       "echo \"${COMPREPLY[*]}\"\n");
    const std::string command = "cd '" + Dir.string() + "' && bash complete.sh > completed 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadFile(Path("completed"));
  };
  EXPECT_EQ(complete("treecoll sh"), "show\n");
  EXPECT_EQ(complete("treecoll help con"), "convert\n");
  EXPECT_EQ(complete("treecoll convert --to form-"), "form-text form-binary\n");
  EXPECT_EQ(complete("treecoll convert --t"), "--to --tree\n");
  EXPECT_EQ(complete("treecoll show --w"), "--whole-strings\n");
  EXPECT_EQ(complete("treecoll dump --dialect f"), "fpc\n");
  EXPECT_EQ(complete("treecoll di"), "diff\n");
  EXPECT_EQ(complete("treecoll diff --t"), "--tree\n");
}

// A body of values without names, as an old writer stored them: dump lists its bytes and goes
// on with the sibling after it.
TEST_F(TreecollProcess, DumpGoesOnAfterABodyOfValuesWithoutNames) {
  const std::string stream = Fixture("stream", "old-method-child.bin");
  const TProcessRun r = Run("dump in", stream);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("14 bytes in the body of node 0 that are neither property records nor a "
                       "tree list body (values without names?), not decoded"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("class name of node 1: TSampleNode"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Caption value: string \"B\""), std::string::npos) << r.Out;

  // The library's reader takes the same bytes for the class's values, in name order.
  host::RegisterClass(TSampleNode::StaticClass());
  TSampleNode root(nullptr);
  host::TMemoryStream bytes;
  bytes.WriteBuffer(stream.data(), static_cast<int64_t>(stream.size()));
  bytes.SetPosition(0);
  Treecoll::ReadCollectionFromStream(&root, &bytes);
  ASSERT_EQ(root.GetCount(), 2);
  auto* old = host::As<TSampleNode>(root.GetItem(0));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->GetCaption(), "D");
  EXPECT_EQ(old->GetWeight(), 4);
}

}  // namespace
