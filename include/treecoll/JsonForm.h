//===- treecoll/JsonForm.h - A tree stream as JSON, without its classes -*- C++ -*-===//
//
// The JSON form of a tree stream carries every byte of the stream, so that tools such as jq,
// diff programs and code review can work on trees and the stream comes back byte for byte. It
// is built from the bytes alone: no node class needs to be registered. The root tree
// R{A{D}, B} of `TSampleNode` nodes (Caption, Weight) reads:
//
//   {
//     "properties": [
//       {"name": "Caption", "tag": "string", "value": "R"},
//       {"name": "Weight", "tag": "integer", "value": 1}
//     ],
//     "children": [
//       {
//         "class": "TSampleNode",
//         "properties": [ ... ],
//         "children": [ ... ]
//       }, ...
//     ]
//   }
//
// A node (the root, a child, the object of an object value, an item of a collection value) is
// a JSON object whose keys come in this order, each one optional:
//
//   "class"       a child's class name (a string value of the stream)
//   "classBytes"  in place of "class": the string value's bytes in hex, when they are not the
//                 writer's own form of a UTF-8 name
//   "bodyLength"  only for a body length of 0 or less, which reads as an untouched object;
//                 no other key follows. `{}` alone is a body of no bytes (00 00 00 00)
//   "properties"  the records in stream order: {"name", "tag", "value"}
//   "count"       a child count that is negative (the reader takes it as none)
//   "children"    the tree list body: the children in order
//   "rest"        bytes of the body after the records and the list body, in hex
//   "trailing"    the root only: bytes after the root object, in hex
//
// The tag says how the value's bytes read; the record's end offset is always the end of its
// value, so it is not written:
//
//   "string"      a JSON string: tag 0 (empty), 6 (1 to 255 bytes) or 12 (256 and more)
//   "byte", "word", "integer"
//                 a number: 1 byte unsigned, 2 bytes unsigned, 4 bytes signed
//   "float"       the 10-byte extended value as decimal text, e.g. "2.5"
//   "set"         the member names, an array of strings (tag 11 ... tag 0)
//   "nil"         null (tag 13)
//   "object"      a node (tag 9 and a framed object)
//   "collection"  an array of nodes (tag 14, a count and the framed items)
//   "bytes"       any other value: its bytes in hex
//
// Where bytes fit more than one reading (a 1-byte 0 is an empty string or an ordinal 0), the
// first of the list above wins; each reading writes the same bytes back. A value that cannot be
// written back exactly in its reading (a string that is no UTF-8, a NaN) is given as "bytes".
// Only the bodies of tree nodes are read for a tree list body; other objects keep what follows
// their records as "rest". JSON lines are indented by depth up to a fixed limit, so that a
// chain of a million nodes stays linear in size. Body lengths, end offsets and counts are
// worked out from the content when the JSON is read back, so hand-edited JSON needs none of
// them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "treecoll/TreeNode.h"

namespace Treecoll {

/// Bad JSON, or JSON that is no tree of this form. Carries where: the 1-based line and column
/// and the 0-based byte offset of the JSON text; the message names them too.
class EJsonFormError : public ETreeCollectionError {
 public:
  EJsonFormError(const std::string& Message, size_t Line, size_t Column, size_t Offset);
  size_t Line() const noexcept { return FLine; }
  size_t Column() const noexcept { return FColumn; }
  size_t Offset() const noexcept { return FOffset; }

 private:
  size_t FLine, FColumn, FOffset;
};

/// The JSON form of the tree stream `Stream`. A stream that is not well formed (a frame that
/// runs past its parent's end, a child list that does not fit) raises `ETreeCollectionError`
/// naming the stream offset.
std::string TreeStreamToJson(std::string_view Stream);

/// The tree stream that the JSON form `Json` carries. Raises `EJsonFormError` on bad JSON and
/// on JSON that does not follow the form. Reading is a loop over the parser's events, so the
/// depth of the tree never reaches the call stack.
std::string JsonToTreeStream(std::string_view Json);

/// The bytes that the JSON form of a byte image with trees inside (a form file, whose
/// components hold trees in binary properties) carries:
///
///   {"form": [{"bytes": "5450463006..."},
///             {"path": "Form1.RootCollection1.items", "tree": { ... a tree ... }},
///             {"bytes": "..."}]}
///
/// Parts are joined in order: "bytes" as they are, a "tree" as the 4-byte length of its tree
/// stream and the stream ("path" only names it). Raises `EJsonFormError` as `JsonToTreeStream`.
std::string JsonToFormImage(std::string_view Json);

/// A record (a node's kept record, say) as a property of the JSON form, e.g.
/// {"name": "Zeta", "tag": "word", "value": 65534}. A name that is no identifier raises
/// `ETreeCollectionError`.
std::string RecordToJson(const TKeptRecord& Record);
/// The record a property of the JSON form describes, ready for `SetKeptRecord`; raises
/// `EJsonFormError` as `JsonToTreeStream` does (positions count within the wrapped text).
TKeptRecord RecordFromJson(std::string_view Json);

/// True when `Content` looks like JSON of this form: an object whose first key follows.
bool LooksLikeTreeJson(std::string_view Content) noexcept;

}  // namespace Treecoll
