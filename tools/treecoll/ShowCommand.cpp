//===- tools/treecoll/ShowCommand.cpp - treecoll show: the tree as an outline ---===//
//
// One line per node, indented by depth: the class name (the root's is not stored) and the
// node's property values, e.g.
//   (root) Caption="R" Weight=1
//     TSampleNode Caption="A" Weight=2
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

#include "tools/treecoll/Commands.h"
#include "tools/treecoll/Formats.h"
#include "tools/treecoll/StreamWalker.h"

namespace treecoll {

namespace {

// Deeper nodes are indented no further but carry their depth, so that the outline of a deep
// chain stays linear.
constexpr unsigned kIndentedLevels = 32;

// A node's line is complete when the next node begins: the stream holds a node's properties
// before its children. The lines are kept until the walk ends, so that damage found late
// leaves nothing half printed.
class TShowVisitor final : public TStreamVisitor {
 public:
  void row(const TStreamRow&) override {}
  void node(unsigned Depth, std::string_view ClassName) override {
    flush();
    FLine = Depth <= kIndentedLevels
                ? std::string(2 * Depth, ' ')
                : std::string(2 * kIndentedLevels, ' ') + "(depth " + std::to_string(Depth) + ") ";
    FLine += ClassName.empty() ? "(root)" : std::string(ClassName);
  }
  void property(std::string_view Path, std::string_view Value) override {
    FLine += ' ';
    FLine += Path;
    FLine += '=';
    FLine += Value;
  }
  void flush() {
    if (FLine.empty()) return;
    FText += FLine;
    FText += '\n';
    FLine.clear();
  }
  const std::string& text() const { return FText; }

 private:
  std::string FText;
  std::string FLine;
};

}  // namespace

size_t showTreeStream(std::string_view Stream, std::ostream& Out, const TViewOptions& Options) {
  TShowVisitor visitor;
  const size_t after = walkTreeStream(Stream, visitor, Options.ShownCharacters);
  visitor.flush();
  Out << visitor.text();
  return after;
}

TCommandRun declareShow(CLI::App& Command) {
  struct TOptions {
    std::string File;
    bool WholeStrings = false;
  };
  auto options = std::make_shared<TOptions>();
  Command
      .add_option("FILE", options->File,
                  "A tree file, hex text, raw tree stream or form file; - for standard input")
      ->required();
  Command.add_flag("--whole-strings", options->WholeStrings,
                   "Print every string whole (by default strings are cut after " +
                       std::to_string(kShownCharacters) + " characters)");
  Command.footer(
      "Properties are decoded as dump decodes them; no node class is needed. Strings are shown\n"
      "as UTF-8, bytes that are no valid UTF-8 or no printable character as \\xHH. Nothing is\n"
      "printed unless the whole input reads; bytes after the root object are reported.");
  return [options](TToolIO& IO) {
    TViewOptions view;
    if (options->WholeStrings) view.ShownCharacters = 0;
    const size_t after = viewInput(options->File, readInput(options->File, IO), &TInputFormat::Show,
                                   showTreeStream, IO.Out, view);
    if (after > 0) {
      IO.Err << "treecoll: " << options->File << ": warning: " << after
             << (after == 1 ? " byte" : " bytes") << " after the root object, not read\n";
    }
    return kExitSuccess;
  };
}

}  // namespace treecoll
