//===- tools/treecoll/Formats.h - What files hold and what convert writes -*- C++ -*-===//
//
// The commands accept a tree file or hex text as well as a raw tree stream and tell them apart
// by their content. Each format knows how to recognise itself and how to give the tree stream
// it carries; a format with a structure of its own (a form file, say) may also list or outline
// itself. `convert` writes the tree stream in one of the output formats. To add a format, add a
// row to a table in Formats.cpp.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "tools/treecoll/StreamWalker.h"

namespace treecoll {

/// How `show` and `dump` print.
struct TViewOptions {
  size_t ShownCharacters = kShownCharacters;  ///< of each string; 0: whole strings
};

/// A listing or outline of content: what `dump` and `show` print. Returns the number of bytes
/// after the root object that no reader reads.
using TContentView = size_t (*)(std::string_view Content, std::ostream& Out,
                                const TViewOptions& Options);

struct TInputFormat {
  const char* Name;  ///< for messages, e.g. "tree text"
  /// True when `Content` is in this format.
  bool (*Detect)(std::string_view Content);
  /// The tree stream `Content` carries; raises `std::runtime_error` when it is malformed.
  std::string (*TreeStream)(std::string_view Content);
  /// The format's own listing and outline; nil: those of the tree stream it carries.
  TContentView Dump = nullptr;
  TContentView Show = nullptr;
};

/// The format of `Content`: the first of the table that recognises it. The raw tree stream,
/// last in the table, takes whatever no other format claims; it is checked as it is read, so
/// that anything else is refused by every command alike.
const TInputFormat& DetectInputFormat(std::string_view Content);

/// The tree stream of the file `File` with content `Content`, whatever its format, checked to
/// be well formed; of a form file, the tree named `TreeName` (see `formTreeStream`) when that is
/// given. Raises `TToolError` naming `File` when the content is empty or malformed.
std::string TreeStreamOf(const std::string& File, std::string_view Content,
                         std::string_view TreeName = {});

/// Prints `Content` of the file `File` with its format's own view (`FormatView`, e.g.
/// `&TInputFormat::Dump`) when it has one, else with `TreeStreamView` on the tree stream it
/// carries; the format is recognised once. Any failure raises `TToolError` naming `File`.
/// Returns what the view returns.
size_t ViewInput(const std::string& File, std::string_view Content,
                 TContentView TInputFormat::*FormatView, TContentView TreeStreamView,
                 std::ostream& Out, const TViewOptions& Options = {});

/// A form `convert` writes a tree stream in.
struct TOutputFormat {
  const char* Name;  ///< the value of --to
  /// The file content for the tree stream `Stream`.
  std::string (*FromTreeStream)(std::string_view Stream);
};

/// The output formats, in the order --help lists them.
std::span<const TOutputFormat> OutputFormats();

}  // namespace treecoll
