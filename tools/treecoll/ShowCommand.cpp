//===- tools/treecoll/ShowCommand.cpp - treecoll show: the tree as an outline ---===//
//
// One line per node, indented by depth: the class name (the root's is not stored) and the
// node's property values, e.g.
//   (root) Caption="R" Weight=1
//     TSampleNode Caption="A" Weight=2
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>

#include "tools/treecoll/Commands.h"
#include "tools/treecoll/DialectOption.h"
#include "tools/treecoll/Formats.h"
#include "tools/treecoll/StreamWalker.h"

namespace treecoll {

namespace {

// Deeper nodes are indented no further but carry their depth, so that the outline of a deep
// chain stays linear.
constexpr unsigned kIndentedLevels = 32;

// What the values of each property path hold besides single bytes 0 and 1: a property with
// nothing else is a Boolean, shown False and True; otherwise such a byte is an empty string or
// an ordinal.
struct TEvidence {
  bool String = false;
  bool Ordinal = false;
};
using TEvidenceMap = std::unordered_map<std::string, TEvidence>;

// The items of a collection or a tree held by a property share their properties: "Items[2].Flag"
// is weighed with every "Items[].Flag".
std::string PropertyKey(std::string_view Path) {
  std::string key;
  key.reserve(Path.size());
  bool inIndex = false;
  for (const char c : Path) {
    if (c == '[') inIndex = true;
    if (c == ']') inIndex = false;
    if (!inIndex || c == '[') key += c;
  }
  return key;
}

// The first walk: checks the whole stream, so that damage found late leaves nothing half
// printed, and gathers the evidence of every property.
class TEvidenceVisitor final : public TStreamVisitor {
 public:
  void Row(const TStreamRow&) override {}
  bool WantsRows() const override { return false; }
  void Property(std::string_view Path, std::string_view, TValueForm Form) override {
    if (Form != TValueForm::String && Form != TValueForm::Ordinal) return;
    TEvidence& evidence = Evidence[PropertyKey(Path)];
    (Form == TValueForm::String ? evidence.String : evidence.Ordinal) = true;
  }
  TEvidenceMap Evidence;
};

// The second walk prints. The stream holds a node's properties before its children, so each
// node's line is complete when the next node begins.
class TShowVisitor final : public TStreamVisitor {
 public:
  TShowVisitor(const TEvidenceMap& Evidence, std::ostream& Out) : FEvidence(Evidence), FOut(Out) {}
  ~TShowVisitor() override { EndLine(); }

  void Row(const TStreamRow&) override {}
  bool WantsRows() const override { return false; }
  void Node(unsigned Depth, std::string_view ClassName) override {
    EndLine();
    if (Depth <= kIndentedLevels) {
      FLine.append(2 * Depth, ' ');
    } else {
      FLine.append(2 * kIndentedLevels, ' ');
      FLine += "(depth " + std::to_string(Depth) + ") ";
    }
    FLine += ClassName.empty() ? "(root)" : ClassName;
  }
  void Property(std::string_view Path, std::string_view Value, TValueForm Form) override {
    FLine += ' ';
    FLine += Path;
    FLine += '=';
    if (Form != TValueForm::Byte0 && Form != TValueForm::Byte1) {
      FLine += Value;
      return;
    }
    const bool one = Form == TValueForm::Byte1;
    const auto found = FEvidence.find(PropertyKey(Path));
    if (found == FEvidence.end()) {
      FLine += one ? "True" : "False";
    } else {
      FLine += one ? "1" : found->second.String ? "\"\"" : "0";
    }
  }

 private:
  void EndLine() {
    if (FLine.empty()) return;
    FLine += '\n';
    FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
    FLine.clear();
  }

  const TEvidenceMap& FEvidence;
  std::ostream& FOut;
  std::string FLine;
};

}  // namespace

size_t ShowTreeStream(std::string_view Stream, std::ostream& Out, const TViewOptions& Options) {
  TEvidenceVisitor evidence;
  const size_t after = WalkTreeStream(Stream, evidence, Options.ShownCharacters);
  {
    TShowVisitor printer(evidence.Evidence, Out);  // its last line goes out as it closes
    WalkTreeStream(Stream, printer, Options.ShownCharacters);
  }
  return after;
}

TCommandRun DeclareShow(CLI::App& Command) {
  struct TOptions {
    std::string File;
    bool WholeStrings = false;
  };
  auto options = std::make_shared<TOptions>();
  Command
      .add_option("FILE", options->File,
                  "A tree file, hex text, raw tree stream or form file; - for standard input")
      ->required();
  AddDialectOption(Command);
  Command.add_flag("--whole-strings", options->WholeStrings,
                   "Print every string whole (by default strings are cut after " +
                       std::to_string(kShownCharacters) + " characters)");
  Command.footer(
      "Properties are decoded as dump decodes them; no node class is needed. A property whose\n"
      "values are all single bytes 0 and 1 is shown as False and True. Strings are shown\n"
      "as UTF-8, bytes that are no valid UTF-8 or no printable character as \\xHH. Nothing is\n"
      "printed unless the whole input reads; bytes after the root object are reported.");
  return [options](TToolIO& IO) {
    TViewOptions view;
    if (options->WholeStrings) view.ShownCharacters = 0;
    const size_t after = ViewInput(options->File, ReadInput(options->File, IO), &TInputFormat::Show,
                                   ShowTreeStream, IO.Out, view);
    if (after > 0) {
      IO.Err << "treecoll: " << options->File << ": warning: " << after
             << (after == 1 ? " byte" : " bytes") << " after the root object, not read\n";
    }
    return kExitSuccess;
  };
}

}  // namespace treecoll
