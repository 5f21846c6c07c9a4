//===- tools/treecoll/Commands.h - The table of treecoll's commands -*- C++ -*-===//
//
// One source file per command. A command declares its options, its help text and its run step
// on the subcommand it is given, and returns the run step; the step runs after the whole
// command line has been parsed. To add a command, write `declareXxx` in a file of its own and
// add one row to `kCommands`.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

#include "tools/treecoll/Formats.h"
#include "tools/treecoll/Tool.h"

namespace CLI {
class App;
}

namespace treecoll {

/// What runs a parsed command: returns the exit status, or raises `TToolError` for bad input.
using TCommandRun = std::function<int(TToolIO&)>;

/// Declares one command's options and help on its subcommand and returns its run step.
using TDeclareCommand = TCommandRun (*)(CLI::App& Command);

/// The listing (dump) and the outline (show) of one tree stream; `TWalkError` at damage. The
/// outline is written only once the whole stream has been read. Both return the number of
/// bytes after the root object.
size_t DumpTreeStream(std::string_view Stream, std::ostream& Out, const TViewOptions& Options);
size_t ShowTreeStream(std::string_view Stream, std::ostream& Out, const TViewOptions& Options);

TCommandRun DeclareDemo(CLI::App& Command);
TCommandRun DeclareDump(CLI::App& Command);
TCommandRun DeclareShow(CLI::App& Command);
TCommandRun DeclareConvert(CLI::App& Command);
TCommandRun DeclareEdit(CLI::App& Command);
TCommandRun DeclareDiff(CLI::App& Command);

struct TCommand {
  const char* Name;
  const char* Summary;
  TDeclareCommand Declare;
};

inline constexpr TCommand kCommands[] = {
    {"demo", "Save the example tree R{A{D}, B} as a tree file, load it back and print both",
     DeclareDemo},
    {"dump", "List every frame, record, value, count and class name of a tree stream or file",
     DeclareDump},
    {"show", "Print the tree as an indented outline, one node a line", DeclareShow},
    {"convert",
     "Convert between a raw tree stream and a tree file, or a form file's binary and text",
     DeclareConvert},
    {"edit", "Edit a tree file in the tree editor window, or draw the window into a PNG file",
     DeclareEdit},
    {"diff", "List the nodes added, removed, moved and changed between two trees; exit 1 if any",
     DeclareDiff},
};

}  // namespace treecoll
