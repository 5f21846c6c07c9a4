//===- tools/treecoll/FormFiles.h - Form files: trees stored in components -*- C++ -*-===//
//
// A form file holds components in the host's binary form (the signature "TPF0", also behind a
// component resource header) or its text form ("object Name: TClass" ... "end"). Each tree in
// it is the binary property "items" of a root component. The tool shows and lists those trees,
// and converts a form between its binary and text forms.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "tools/treecoll/Formats.h"

namespace treecoll {

/// True for the binary form, bare or behind a component resource header.
bool IsFormBinary(std::string_view Content);
/// True for the text form: its first word is object, inherited or inline.
bool IsFormText(std::string_view Content);
/// True for the JSON form of a form file: {"form": [...]}.
bool IsFormJson(std::string_view Content);

/// One tree of a form: where it is ("Form1.RootCollection1.items") and its tree stream.
struct TFormTree {
  std::string Path;
  std::string Stream;
  size_t Offset = 0;  ///< of the binary value (tag, 4-byte length, stream) in the bare image
};

/// Every "items" property of the form, in file order. A damaged form raises
/// `std::runtime_error` with the host's message.
std::vector<TFormTree> FormTrees(std::string_view Content);
/// The tree stream of a form that holds exactly one tree; otherwise `std::runtime_error`.
std::string FormTreeStream(std::string_view Content);
/// The tree stream of the one tree of the form at the path `Name` ("Form1.Sample.items"), at
/// the path of its component ("Form1.Sample") or with its component's name ("Sample").
std::string FormTreeStream(std::string_view Content, std::string_view Name);
/// For each tree, a line with its path, then its outline (show) or listing (dump).
size_t ShowForm(std::string_view Content, std::ostream& Out, const TViewOptions& Options);
size_t DumpForm(std::string_view Content, std::ostream& Out, const TViewOptions& Options);

/// The form in binary form (a bare image) or text form (CR LF lines).
std::string FormToBinary(std::string_view Content);
std::string FormToText(std::string_view Content);
/// The JSON form of the form: its bytes in hex, each tree in it as the JSON form of a tree.
std::string FormToJson(std::string_view Content);

}  // namespace treecoll
