//===- tests/tools/FixtureWalkTest.cpp - Every tree vector through the generic path and JSON -===//
//
// Walks all of tests/fixtures. Each file that holds a tree (a raw tree stream, a tree file or
// hex text, a form file in the binary or text form) must come back byte for byte: its tree
// stream read without its classes and saved, and through its JSON form; a form file through the
// JSON form of the form file. A file that is no well-formed tree on purpose is named below with
// the reason, and the run prints what it skipped; any other file that does not come back fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "Treecoll.h"
#include "host/Classes.h"
#include "tools/treecoll/FormFiles.h"
#include "tools/treecoll/Formats.h"

namespace {

using namespace treecoll::testing;
namespace fs = std::filesystem;

struct TSkip {
  const char* Pattern;  // a path below tests/fixtures, or its start ("text/shape-") or end
  const char* Why;
};

const TSkip kSkipped[] = {
    {".pas", "the source of the peer program that wrote the peer fixtures"},
    {"_read.txt", "what the peer program printed on reading a form: a listing, no form"},
    {".md", "notes"},
    {".gitattributes", "the repository's settings for the folder"},
    {"text/shape-", "hex text of bytes that are no tree stream: the hex codec's line shapes"},
    {"stream/old-method-child.bin",
     "a body of values without names, as an old writer stored them: readable, but saved with "
     "names"},
    {"stream/no-properties-record-19.bin",
     "a byte after the root's child list, inside its body, that every reader drops"},
    {"regress/quorvel_list/", "a finding of the list's fuzzer: no tree"},
    {"regress/tree_stream/empty_short_string.bin", "a fuzzer's finding, malformed on purpose"},
    {"regress/kept_records/empty-class-names.bin", "a fuzzer's finding, malformed on purpose"},
    {"regress/component_text/single_overflows_to_infinity.txt",
     "a fuzzer's finding: a text form with a number the host refuses"},
};

const TSkip* SkipOf(const std::string& Relative) {
  for (const TSkip& skip : kSkipped) {
    const std::string_view pattern = skip.Pattern;
    if (Relative.starts_with(pattern) || Relative.ends_with(pattern)) return &skip;
  }
  return nullptr;
}

std::string Save(Treecoll::TTreeCollection* Root) {
  host::TMemoryStream s;
  Treecoll::WriteCollectionToStream(Root, &s);
  return s.DataString();
}

// The tree stream read into a root without properties, with no node class needed, and saved;
// and the same stream through its JSON form.
void ExpectTreeComesBack(const std::string& Stream, const std::string& What) {
  Treecoll::TTreeCollection root(nullptr);
  host::TMemoryStream in;
  in.WriteBuffer(Stream.data(), static_cast<int64_t>(Stream.size()));
  in.SetPosition(0);
  Treecoll::ReadCollectionFromStream(&root, &in, Treecoll::TReadOptions{true});
  EXPECT_EQ(Save(&root), Stream) << What << ": the generic path";
  EXPECT_EQ(Treecoll::JsonToTreeStream(Treecoll::TreeStreamToJson(Stream)), Stream)
      << What << ": the JSON form";
}

// A form file through the JSON form of the form file: the same image, and the file itself when
// it is in the tool's own layout. A form the host's dialect refuses is read in the other one.
void ExpectFormComesBack(const std::string& Path, const std::string& Content, bool Binary,
                         const std::string& What) {
  const std::string json = Path + ".walk.json";
  std::vector<std::string> dialect;
  const auto run = [&](const char* To, const std::string& In, const std::string& Out) {
    std::vector<std::string> args{"convert", "--to", To};
    args.insert(args.end(), dialect.begin(), dialect.end());
    args.insert(args.end(), {In, Out});
    return RunTool(args);
  };
  if (run("json", Path, json).Status != 0) {
    dialect = {"--dialect", "fpc"};
    const TRun again = run("json", Path, json);
    ASSERT_EQ(again.Status, 0) << What << ": " << again.Err;
  }
  const auto convert = [&](const char* To, const std::string& In) {
    const TRun converted = run(To, In, "-");
    EXPECT_EQ(converted.Status, 0) << What << ": " << converted.Err;
    return converted.Out;
  };
  EXPECT_EQ(convert("form-binary", json), convert("form-binary", Path)) << What << ": the image";
  const char* own = Binary ? "form-binary" : "form-text";
  if (convert(own, Path) == Content) {
    EXPECT_EQ(convert(own, json), Content) << What;
  }
  fs::remove(json);
  if (!dialect.empty()) return;
  for (const treecoll::TFormTree& tree : treecoll::FormTrees(Content)) {
    ExpectTreeComesBack(tree.Stream, What + " " + tree.Path);
  }
}

TEST(FixtureWalk, EveryWellFormedTreeComesBackThroughTheGenericPathAndJson) {
  const fs::path root(QUORVEL_FIXTURES);
  // Of this process, so that the builds' test runs may overlap.
  const fs::path scratch =
      fs::temp_directory_path() / ("treecoll-fixture-walk-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  size_t trees = 0, forms = 0;
  std::vector<bool> used(std::size(kSkipped), false);
  for (const fs::path& path : files) {
    const std::string relative = fs::relative(path, root).generic_string();
    if (const TSkip* skip = SkipOf(relative)) {
      used[static_cast<size_t>(skip - kSkipped)] = true;
      std::cout << "skipped " << relative << ": " << skip->Why << '\n';
      continue;
    }
    const std::string content = ReadFile(path.string());
    if (treecoll::IsFormBinary(content) || treecoll::IsFormText(content)) {
      // The copy lets the JSON file lie beside it in a folder of the test's own.
      const std::string copy = (scratch / path.filename()).string();
      WriteFile(copy, content);
      ExpectFormComesBack(copy, content, treecoll::IsFormBinary(content), relative);
      fs::remove(copy);
      ++forms;
      continue;
    }
    std::string stream;
    try {
      stream = treecoll::TreeStreamOf(relative, content);
    } catch (const treecoll::TToolError& e) {
      ADD_FAILURE() << relative
                    << " is no well-formed tree and not listed as skipped: " << e.what();
      continue;
    }
    ExpectTreeComesBack(stream, relative);
    ++trees;
  }
  fs::remove_all(scratch);
  for (size_t i = 0; i < std::size(kSkipped); ++i) {
    EXPECT_TRUE(used[i]) << kSkipped[i].Pattern << " is listed as skipped but matches no file";
  }
  EXPECT_GE(trees, 5u);
  EXPECT_GE(forms, 15u);
}

}  // namespace
