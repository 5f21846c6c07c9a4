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

TCommandRun DeclareConvert(CLI::App& Command) {
  struct TOptions {
    std::string To, In, Out, Tree;
  };
  auto options = std::make_shared<TOptions>();
  std::vector<std::string> names;
  for (const TOutputFormat& format : OutputFormats()) names.emplace_back(format.Name);
  names.emplace_back("form-text");
  names.emplace_back("form-binary");
  Command
      .add_option("--to", options->To,
                  "text: a tree file (hex text with CR LF lines); binary: the raw tree stream;\n"
                  "json: the tree's JSON form (class names, properties, children);\n"
                  "form-text, form-binary: a form file in the host's text or binary form")
      ->required()
      ->check(CLI::IsMember(names));
  Command.add_option("--tree", options->Tree,
                     "Of a form file with several trees, the one to convert: its path as show\n"
                     "prints it (Form1.Sample.items), without .items, or its component's name");
  AddDialectOption(Command);
  Command.add_option("IN", options->In, "The input; - for standard input")->required();
  // Without OUT the result goes to standard output, as git's textconv drivers expect.
  options->Out = "-";
  Command.add_option("OUT", options->Out,
                     "The output, replaced; - (the default) for standard output");
  return [options](TToolIO& IO) {
    if (options->To == "form-text" || options->To == "form-binary") {
      const std::string content = ReadInput(options->In, IO);
      std::string converted;
      try {
        if (!IsFormBinary(content) && !IsFormText(content) && !IsFormJson(content)) {
          throw std::runtime_error("not a form file");
        }
        converted = options->To == "form-text" ? FormToText(content) : FormToBinary(content);
      } catch (const std::runtime_error& e) {
        throw TToolError(options->In, e.what());
      }
      WriteOutput(options->Out, converted, IO);
      return kExitSuccess;
    }
    const std::string content = ReadInput(options->In, IO);
    // A whole form goes to JSON with its trees inside; --tree picks one tree of it instead.
    if (options->To == "json" && options->Tree.empty() &&
        (IsFormBinary(content) || IsFormText(content))) {
      std::string json;
      try {
        json = FormToJson(content);
      } catch (const std::runtime_error& e) {
        throw TToolError(options->In, e.what());
      }
      WriteOutput(options->Out, json, IO);
      return kExitSuccess;
    }
    const std::string stream = TreeStreamOf(options->In, content, options->Tree);
    for (const TOutputFormat& format : OutputFormats()) {
      if (options->To != format.Name) continue;
      std::string converted;
      try {
        converted = format.FromTreeStream(stream);
      } catch (const std::runtime_error& e) {
        throw TToolError(options->In, e.what());
      }
      WriteOutput(options->Out, converted, IO);
    }
    return kExitSuccess;
  };
}

}  // namespace treecoll
