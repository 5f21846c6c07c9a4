//===- tools/treecoll/DumpCommand.cpp - treecoll dump: an annotated listing ---===//
//
// One line per part of the tree stream: its offset, its bytes in hex and what it means, the
// meanings indented by nesting.
#include <CLI/CLI.hpp>

#include <algorithm>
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

// Each line is put together in one buffer kept across rows and written in one call: a listing
// has several lines per node, so per-byte formatting calls would dominate a big dump.
class TDumpVisitor final : public TStreamVisitor {
 public:
  TDumpVisitor(std::string_view Stream, std::ostream& Out) : FStream(Stream), FOut(Out) {}

  void Row(const TStreamRow& Row) override {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    FLine.clear();
    char offset[20];
    size_t at = sizeof offset;
    size_t value = Row.Offset;
    do {
      offset[--at] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    const size_t digits = sizeof offset - at;
    if (digits < 8) FLine.append(8 - digits, ' ');
    FLine.append(offset + at, digits);
    FLine += "  ";
    const size_t start = FLine.size();
    const size_t shown = Row.Size <= kBytesShown ? Row.Size : kBytesShown - 1;
    for (size_t i = 0; i < shown; ++i) {
      const auto b = static_cast<unsigned char>(FStream[Row.Offset + i]);
      if (i > 0) FLine += ' ';
      FLine += kDigits[b >> 4];
      FLine += kDigits[b & 15];
    }
    if (shown < Row.Size) FLine += " ..";
    FLine.resize(start + 3 * kBytesShown - 1, ' ');
    FLine.append(2 + 2 * std::min(Row.Depth, kIndentedLevels), ' ');
    FLine += Row.Meaning;
    FLine += '\n';
    FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
  }

 private:
  std::string_view FStream;
  std::ostream& FOut;
  std::string FLine;
};

}  // namespace

size_t DumpTreeStream(std::string_view Stream, std::ostream& Out, const TViewOptions& Options) {
  TDumpVisitor visitor(Stream, Out);
  return WalkTreeStream(Stream, visitor, Options.ShownCharacters);
}

TCommandRun DeclareDump(CLI::App& Command) {
  auto file = std::make_shared<std::string>();
  Command
      .add_option("FILE", *file,
                  "A tree file, hex text, raw tree stream or form file; - for standard input")
      ->required();
  AddDialectOption(Command);
  Command.footer(
      "Each line: the offset in the tree stream, the bytes, and what they are. Values are sized\n"
      "by their end offsets and decoded by their tags or widths; no node class is needed.");
  return [file](TToolIO& IO) {
    ViewInput(*file, ReadInput(*file, IO), &TInputFormat::Dump, DumpTreeStream, IO.Out);
    return kExitSuccess;
  };
}

}  // namespace treecoll
