//===- tools/treecoll/Completion.h - The bash completion script of treecoll -*- C++ -*-===//
//
// Made from the declared commands and their options, so that it never lags behind them; the
// build writes it with `treecoll --bash-completion` and installs it.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace treecoll {

/// A bash completion script for the command line `Tool` declares: commands after `treecoll`
/// and `help`, each command's options, the values of options that list them, file names
/// elsewhere.
std::string BashCompletion(const CLI::App& Tool);

}  // namespace treecoll
