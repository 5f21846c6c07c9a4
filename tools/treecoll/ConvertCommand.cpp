//===- tools/treecoll/ConvertCommand.cpp - treecoll convert: tree stream <-> tree file ---===//
//
// The input's format is recognised from its content; the output is the tree stream it carries,
// written in the format --to names. Only the bytes are carried: no node class is needed. The
// form formats convert a whole form file between the host's binary and text forms instead.
#include <CLI/CLI.hpp>

#include <memory>
#include <stdexcept>
#include <vector>

#include "tools/treecoll/Commands.h"
#include "tools/treecoll/DialectOption.h"
#include "tools/treecoll/FormFiles.h"
#include "tools/treecoll/Formats.h"

namespace treecoll {

TCommandRun declareConvert(CLI::App& Command) {
  struct TOptions {
    std::string To, In, Out, Tree;
  };
  auto options = std::make_shared<TOptions>();
  std::vector<std::string> names;
  for (const TOutputFormat& format : outputFormats()) names.emplace_back(format.Name);
  names.emplace_back("form-text");
  names.emplace_back("form-binary");
  Command
      .add_option("--to", options->To,
                  "text: a tree file (hex text with CR LF lines); binary: the raw tree stream;\n"
                  "form-text, form-binary: a form file in the host's text or binary form")
      ->required()
      ->check(CLI::IsMember(names));
  Command.add_option("--tree", options->Tree,
                     "Of a form file with several trees, the one to convert: its path as show\n"
                     "prints it (Form1.Sample.items), without .items, or its component's name");
  addDialectOption(Command);
  Command.add_option("IN", options->In, "The input; - for standard input")->required();
  Command.add_option("OUT", options->Out, "The output, replaced; - for standard output")
      ->required();
  return [options](TToolIO& IO) {
    if (options->To == "form-text" || options->To == "form-binary") {
      const std::string content = readInput(options->In, IO);
      std::string converted;
      try {
        if (!isFormBinary(content) && !isFormText(content)) {
          throw std::runtime_error("not a form file");
        }
        converted = options->To == "form-text" ? formToText(content) : formToBinary(content);
      } catch (const std::runtime_error& e) {
        throw TToolError(options->In, e.what());
      }
      writeOutput(options->Out, converted, IO);
      return kExitSuccess;
    }
    const std::string stream = treeStreamOf(options->In, readInput(options->In, IO), options->Tree);
    for (const TOutputFormat& format : outputFormats()) {
      if (options->To == format.Name) writeOutput(options->Out, format.FromTreeStream(stream), IO);
    }
    return kExitSuccess;
  };
}

}  // namespace treecoll
