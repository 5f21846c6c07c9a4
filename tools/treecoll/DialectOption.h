//===- tools/treecoll/DialectOption.h - The --dialect option of the form commands -*- C++ -*-===//
//
// Form files written by Free Pascal's Classes unit give the value tag 21 a meaning of their own
// (a wide string, where the host's 21 is a double). `--dialect fpc` reads and writes the forms
// of show, dump and convert in that dialect; `--dialect host`, the default, in the host's.
#pragma once

#include "host/classes/Filer.h"

namespace CLI {
class App;
}

namespace treecoll {

/// Adds `--dialect NAME` to `Command`; the dialect chosen holds for the run of the tool.
void AddDialectOption(CLI::App& Command);
/// The dialect of the form files read and written.
host::TFilerDialect FormDialect() noexcept;

}  // namespace treecoll
