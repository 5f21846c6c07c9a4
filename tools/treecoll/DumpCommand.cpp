//===- tools/treecoll/DumpCommand.cpp - treecoll dump: an annotated listing ---===//
//
// One line per part of the tree stream: its offset, its bytes in hex and what it means, the
// meanings indented by nesting.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>

#include "tools/treecoll/Commands.h"
#include "tools/treecoll/DialectOption.h"
#include "tools/treecoll/Formats.h"
#include "tools/treecoll/StreamWalker.h"

namespace treecoll {

namespace {

// Wide enough for a class name of 11 characters with its tag and length, as in most streams.
constexpr size_t kBytesShown = 13;
// Deeper parts are indented no further, so that the listing of a deep chain stays linear.
constexpr unsigned kIndentedLevels = 32;

class TDumpVisitor final : public TStreamVisitor {
 public:
  TDumpVisitor(std::string_view Stream, std::ostream& Out) : FStream(Stream), FOut(Out) {}

  void row(const TStreamRow& Row) override {
    std::string bytes;
    const size_t shown = Row.Size <= kBytesShown ? Row.Size : kBytesShown - 1;
    for (size_t i = 0; i < shown; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X",
                    static_cast<unsigned char>(FStream[Row.Offset + i]));
      bytes += hex;
    }
    if (shown < Row.Size) bytes += " ..";
    char offset[24];
    std::snprintf(offset, sizeof offset, "%8zu  ", Row.Offset);
    bytes.resize(3 * kBytesShown - 1, ' ');
    FOut << offset << bytes << "  " << std::string(2 * std::min(Row.Depth, kIndentedLevels), ' ')
         << Row.Meaning << '\n';
  }

 private:
  std::string_view FStream;
  std::ostream& FOut;
};

}  // namespace

void dumpTreeStream(std::string_view Stream, std::ostream& Out) {
  TDumpVisitor visitor(Stream, Out);
  walkTreeStream(Stream, visitor);
}

TCommandRun declareDump(CLI::App& Command) {
  auto file = std::make_shared<std::string>();
  Command
      .add_option("FILE", *file, "A tree file, hex text or raw tree stream; - for standard input")
      ->required();
  addDialectOption(Command);
  Command.footer(
      "Each line: the offset in the tree stream, the bytes, and what they are. Values are sized\n"
      "by their end offsets and decoded by their tags or widths; no node class is needed.");
  return [file](TToolIO& IO) {
    viewInput(*file, readInput(*file, IO), &TInputFormat::Dump, dumpTreeStream, IO.Out);
    return kExitSuccess;
  };
}

}  // namespace treecoll
