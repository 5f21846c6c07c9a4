//===- tools/treecoll/DialectOption.cpp - The --dialect option of the form commands ---===//
#include "tools/treecoll/DialectOption.h"

#include <CLI/CLI.hpp>

#include <string>

namespace treecoll {

namespace {

// Set from the command line before the command runs; each declaration starts at the default.
std::string g_dialect = "host";

}  // namespace

void addDialectOption(CLI::App& Command) {
  g_dialect = "host";
  Command
      .add_option("--dialect", g_dialect,
                  "The value tags of form files: host (the default) or fpc (Free Pascal's Classes\n"
                  "unit, whose tag 21 is a wide string)")
      ->type_name("NAME")
      ->transform(CLI::IsMember({"host", "fpc"}, CLI::ignore_case));  // FPC is fpc
}

host::TFilerDialect formDialect() noexcept {
  return g_dialect == "fpc" ? host::TFilerDialect::FreePascal : host::TFilerDialect::Host;
}

}  // namespace treecoll
