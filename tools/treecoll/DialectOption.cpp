//===- tools/treecoll/DialectOption.cpp - The --dialect option of the form commands ---===//
#include "tools/treecoll/DialectOption.h"

#include <CLI/CLI.hpp>

#include <map>
#include <string>

namespace treecoll {

namespace {

// Set from the command line before the command runs; each declaration starts at the default.
host::TFilerDialect g_dialect = host::TFilerDialect::Host;

}  // namespace

void addDialectOption(CLI::App& Command) {
  static const std::map<std::string, host::TFilerDialect> kNames = {
      {"host", host::TFilerDialect::Host}, {"fpc", host::TFilerDialect::FreePascal}};
  g_dialect = host::TFilerDialect::Host;
  Command
      .add_option("--dialect", g_dialect,
                  "The value tags of form files: host (the default) or fpc (Free Pascal's Classes\n"
                  "unit, whose tag 21 is a wide string)")
      ->transform(CLI::CheckedTransformer(kNames, CLI::ignore_case));
}

host::TFilerDialect formDialect() noexcept {
  return g_dialect;
}

}  // namespace treecoll
