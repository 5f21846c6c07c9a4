//===- tools/treecoll/ConvertCommand.cpp - treecoll convert: tree stream <-> tree file ---===//
//
// The input's format is recognised from its content; the output is the tree stream it carries,
// written in the format --to names. Only the bytes are carried: no node class is needed.
#include <CLI/CLI.hpp>

#include <memory>
#include <vector>

#include "tools/treecoll/Commands.h"
#include "tools/treecoll/Formats.h"

namespace treecoll {

TCommandRun declareConvert(CLI::App& Command) {
  struct TOptions {
    std::string To, In, Out;
  };
  auto options = std::make_shared<TOptions>();
  std::vector<std::string> names;
  for (const TOutputFormat& format : outputFormats()) names.emplace_back(format.Name);
  Command
      .add_option("--to", options->To,
                  "text: a tree file (hex text with CR LF lines); binary: the raw tree stream")
      ->required()
      ->check(CLI::IsMember(names));
  Command.add_option("IN", options->In, "The input; - for standard input")->required();
  Command.add_option("OUT", options->Out, "The output, replaced; - for standard output")
      ->required();
  return [options](TToolIO& IO) {
    const std::string stream = treeStreamOf(options->In, readInput(options->In, IO));
    for (const TOutputFormat& format : outputFormats()) {
      if (options->To == format.Name) writeOutput(options->Out, format.FromTreeStream(stream), IO);
    }
    return kExitSuccess;
  };
}

}  // namespace treecoll
