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
#include <vector>

#include "tools/treecoll/Commands.h"
#include "tools/treecoll/Formats.h"
#include "tools/treecoll/StreamWalker.h"

namespace treecoll {

namespace {

// Deeper nodes are indented no further but carry their depth, so that the outline of a deep
// chain stays linear.
constexpr unsigned kIndentedLevels = 32;

// The stream holds a node's properties before its children, so each node's line is complete
// when the next node begins. The outline is kept until the walk ends, so that damage found
// late leaves nothing half printed, and so that a single byte 0 or 1 can be named by what else
// its property holds across the stream: False and True when nothing but 0 and 1, else an empty
// string and an ordinal.
class TShowVisitor final : public TStreamVisitor {
 public:
  void row(const TStreamRow&) override {}
  bool wantsRows() const override { return false; }
  void node(unsigned Depth, std::string_view ClassName) override {
    if (!FText.empty()) FText += '\n';
    if (Depth <= kIndentedLevels) {
      FText.append(2 * Depth, ' ');
    } else {
      FText.append(2 * kIndentedLevels, ' ');
      FText += "(depth " + std::to_string(Depth) + ") ";
    }
    FText += ClassName.empty() ? "(root)" : ClassName;
  }
  void property(std::string_view Path, std::string_view Value, TValueForm Form) override {
    FText += ' ';
    FText += Path;
    FText += '=';
    TEvidence& evidence = FEvidence[std::string(Path)];
    if (Form == TValueForm::Byte0 || Form == TValueForm::Byte1) {
      FBytes.push_back({FText.size(), &evidence, Form == TValueForm::Byte1});
      return;
    }
    FText += Value;
    if (Form == TValueForm::String) evidence.String = true;
    if (Form == TValueForm::Ordinal) evidence.Ordinal = true;
  }
  void print(std::ostream& Out) {
    if (FText.empty()) return;
    FText += '\n';
    size_t at = 0;
    for (const TByte& byte : FBytes) {
      Out.write(FText.data() + at, static_cast<std::streamsize>(byte.At - at));
      const TEvidence& e = *byte.Property;
      if (!e.String && !e.Ordinal) {
        Out << (byte.One ? "True" : "False");
      } else {
        Out << (byte.One ? "1" : e.String ? "\"\"" : "0");
      }
      at = byte.At;
    }
    Out.write(FText.data() + at, static_cast<std::streamsize>(FText.size() - at));
  }

 private:
  // What the values of one property path hold besides single bytes 0 and 1.
  struct TEvidence {
    bool String = false;
    bool Ordinal = false;
  };
  // A single byte 0 or 1, named when the whole stream has been seen; `At` in the text.
  struct TByte {
    size_t At;
    const TEvidence* Property;
    bool One;
  };

  std::string FText;
  std::unordered_map<std::string, TEvidence> FEvidence;
  std::vector<TByte> FBytes;
};

}  // namespace

size_t showTreeStream(std::string_view Stream, std::ostream& Out, const TViewOptions& Options) {
  TShowVisitor visitor;
  const size_t after = walkTreeStream(Stream, visitor, Options.ShownCharacters);
  visitor.print(Out);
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
      "Properties are decoded as dump decodes them; no node class is needed. A property whose\n"
      "values are all single bytes 0 and 1 is shown as False and True. Strings are shown\n"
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
