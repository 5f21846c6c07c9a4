//===- tools/treecoll/DialectOption.cpp - The --dialect option of the form commands ---===//
#include "tools/treecoll/DialectOption.h"

#include <CLI/CLI.hpp>

#include <string>

namespace treecoll {

namespace {

// Set from the command line before the command runs; each declaration starts at the default.
std::string gDialect = "host";

}  // namespace

void AddDialectOption(CLI::App& Command) {
  gDialect = "host";
  Command
      .add_option("--dialect", gDialect,
                  "The value tags of form files: host (the default) or fpc (Free Pascal's Classes\n"
                  "unit, whose tag 21 is a wide string)")
      ->type_name("NAME")
      ->transform(CLI::IsMember({"host", "fpc"}, CLI::ignore_case));  // FPC is fpc
}

host::TFilerDialect FormDialect() noexcept {
  return gDialect == "fpc" ? host::TFilerDialect::FreePascal : host::TFilerDialect::Host;
}

}  // namespace treecoll
