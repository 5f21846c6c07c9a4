//===- treecoll/TextForm.h - Hex text form and tree files (include Treecoll.h) -*- C++ -*-===//
//
// A tree as text: its tree stream (`WriteCollectionToStream`) with every byte written as two
// upper-case hex digits ("0123456789ABCDEF", the high nibble first) between "{" and "}",
// optionally in lines of 32 bytes (64 digits), each line after a CR LF (13 10). Line breaks are
// used only when asked for and when the stream holds at least 32 bytes; there is none before
// the closing brace. A tree file holds that text with line breaks, followed by one CR LF:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       1     "{"
//   1       2     CR LF, before every line (only when the stream has at least 32 bytes)
//   3       64    the digits of 32 bytes; the last line holds the 2 to 64 digits left
//   ...           further lines, each CR LF and digits
//   end-3   1     "}", directly after the last digit
//   end-2   2     CR LF
//
// The shapes of the text by the size of the stream:
//
//   STREAM BYTES  LINE BREAKS  TEXT
//   8             yes or no    "{0400000000000000}" (a root TTreeCollection alone)
//   20            yes or no    "{" 40 digits "}"
//   31            yes          "{" 62 digits "}" (too short for line breaks)
//   32            yes          "{" CR LF 64 digits "}"
//   40            yes          "{" CR LF 64 digits CR LF 16 digits "}"
//   70            no           "{" 140 digits "}"
//
// The tree R{A{D}, B} of `TSampleNode` nodes, whose tree stream is 199 bytes, gives a file of
// 416 bytes: "{", seven lines (six of 64 digits, one of 14) and "}" CR LF:
//
//   {
//   C3000000060743617074696F6E10000000060152060657656967687420000000
//   ...
//   00000000000000}
//
// Loading accepts more than saving writes: lower-case digits, CR and LF anywhere (even between
// the two digits of a byte), no opening brace, and anything after the closing brace; a NUL ends
// the text. Text that is not well formed is refused with `ETreeCollectionError` before anything
// is read into the tree, its message saying what is wrong and at which offset of the text:
//
//   Invalid tree text: character 'G' at offset 12 is not a hex digit
//   Invalid tree text: odd number of hex digits before the closing brace at offset 41
//   Invalid tree text: no closing brace before the end at offset 398
//   Invalid tree text: the text is empty
#pragma once

#include <string>

#include "host/classes/Streams.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

/// The hex text form of `Collection` and its subtree; with `LineBreaks`, and when the tree
/// stream holds at least 32 bytes, CR LF stands before every 32-byte line. Errors of the tree
/// writer (for instance `ETreeCollectionError` for a property that cannot be stored) reach the
/// caller unchanged.
std::string SaveTreeCollectionToText(TTreeCollection* Collection, bool LineBreaks);

/// Reads `Collection` from the hex text `Text` as `ReadCollectionFromStream` does. Malformed
/// text raises `ETreeCollectionError` and leaves the tree untouched; errors of the tree reader
/// reach the caller unchanged and leave the tree as the reader left it.
void LoadTreeCollectionFromText(TTreeCollection* Collection, const std::string& Text);

/// Writes the tree file of `Collection` to `FileName`, creating it or replacing its content.
/// The file is written beside its target and renamed over it only when complete, so any
/// failure (of the tree writer, or of the file system: `EFCreateError`, `EWriteError`) leaves
/// a previous file byte for byte as it was.
void SaveTreeCollectionToFile(TTreeCollection* Collection, const std::string& FileName);

/// Reads `Collection` from the whole file `FileName` as `LoadTreeCollectionFromText` does. A
/// file that cannot be opened raises `EFOpenError`; nothing is read then.
void LoadTreeCollectionFromFile(TTreeCollection* Collection, const std::string& FileName);

/// Writes the bytes of the tree file of `Collection` at `Stream`'s position, leaving the
/// position after them; the stream is neither rewound nor truncated. When the tree writer
/// fails, nothing is written.
void SaveTreeCollectionToStream(TTreeCollection* Collection, host::TStream* Stream);

/// Reads every byte from `Stream`'s position to its end (the position ends there) and loads
/// them as `LoadTreeCollectionFromText` does.
void LoadTreeCollectionFromStream(TTreeCollection* Collection, host::TStream* Stream);

}  // namespace Treecoll
