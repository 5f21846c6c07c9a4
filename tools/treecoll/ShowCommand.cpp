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
#include "tools/treecoll/DialectOption.h"
#include "tools/treecoll/Formats.h"
#include "tools/treecoll/StreamWalker.h"

namespace treecoll {

namespace {

// Deeper nodes are indented no further but carry their depth, so that the outline of a deep
// chain stays linear.
constexpr unsigned kIndentedLevels = 32;

// A node's line is complete when the next node begins: the stream holds a node's properties
// before its children.
class TShowVisitor final : public TStreamVisitor {
 public:
  explicit TShowVisitor(std::ostream& Out) : FOut(Out) {}
  ~TShowVisitor() override { flush(); }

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
    if (!FLine.empty()) FOut << FLine << '\n';
    FLine.clear();
  }

 private:
  std::ostream& FOut;
  std::string FLine;
};

}  // namespace

void showTreeStream(std::string_view Stream, std::ostream& Out) {
  TShowVisitor visitor(Out);
  try {
    walkTreeStream(Stream, visitor);
  } catch (const TWalkError&) {
    visitor.flush();
    throw;
  }
}

TCommandRun declareShow(CLI::App& Command) {
  auto file = std::make_shared<std::string>();
  Command
      .add_option("FILE", *file, "A tree file, hex text or raw tree stream; - for standard input")
      ->required();
  addDialectOption(Command);
  Command.footer("Properties are decoded as dump decodes them; no node class is needed.");
  return [file](TToolIO& IO) {
    viewInput(*file, readInput(*file, IO), &TInputFormat::Show, showTreeStream, IO.Out);
    return kExitSuccess;
  };
}

}  // namespace treecoll
