//===- tools/treecoll/StreamWalker.h - A tree stream walked without its classes -*- C++ -*-===//
//
// Reads a tree stream knowing none of the node classes it names, and reports each of its parts
// as a row (offset, size, meaning). The bytes are those of the tree stream as
// include/treecoll/Filer.h describes them: framed objects of property records, then for a tree
// node the tree list body of its children.
//
// Without the classes, a record is told from the list body after it by its shape (tag 6, a
// non-empty identifier, an end offset), a value is sized by its end offset and decoded by its
// tag where the tag's form fills the value exactly, else by its width (1, 2 or 4 bytes an
// ordinal, 10 bytes an extended float). Objects held by properties and collection items are
// walked too. The walk keeps its own stack, so neither the depth of a tree nor any damage to the
// stream can exhaust the call stack; every step consumes input, so it always ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace treecoll {

/// What a row of the walk is.
enum class TRowKind {
  BodyLength,  ///< the 4-byte body length of a framed object
  Name,        ///< a property record's name
  EndOffset,   ///< a property record's end offset
  Value,       ///< a property value, or a tag that opens one
  Count,       ///< the count of a list body or a collection value
  ClassName,   ///< the class name of a tree child
  Item,        ///< one string of a string list body or one member of a set
  Unread,      ///< bytes that a reader steps over or drops
};

/// One part of the stream.
struct TStreamRow {
  size_t Offset = 0;   ///< from the start of the stream
  size_t Size = 0;     ///< bytes of the part
  unsigned Depth = 0;  ///< nesting: 0 for the root's own parts
  TRowKind Kind = TRowKind::Value;
  std::string Meaning;  ///< e.g. "end offset 16", "Caption value: string \"R\""
};

/// What the bytes of a decoded property value are, for a view that weighs every value of a
/// property across the stream before naming them: a single byte 0 is an empty string or an
/// ordinal 0, a single byte 1 an ordinal 1, and both are a Boolean where the property holds
/// nothing else.
enum class TValueForm : uint8_t {
  String,   ///< a string of its own tag
  Byte0,    ///< the single byte 0
  Byte1,    ///< the single byte 1
  Ordinal,  ///< any other ordinal: 1, 2 or 4 bytes
  Other,    ///< a set, nil, a float, bytes of an unknown form
};

/// Receives the walk as it goes.
class TStreamVisitor {
 public:
  virtual ~TStreamVisitor() = default;
  /// Every row, in stream order, unless `wantsRows` says no.
  virtual void Row(const TStreamRow& Row) = 0;
  /// False for a visitor that needs no rows: the walk then spends nothing on them.
  virtual bool WantsRows() const { return true; }
  /// A node of the tree begins: the root (`Depth` 0, empty class name) or a child found in a
  /// tree list body. Nodes of trees held inside property values are not reported here.
  virtual void Node(unsigned Depth, std::string_view ClassName) {
    (void)Depth;
    (void)ClassName;
  }
  /// A decoded property value of the node reported last. `Path` leads from that node to the
  /// value, e.g. "Caption", "Font.Size", "Items[2].Name"; `Value` is short, e.g. "\"R\"", "1".
  virtual void Property(std::string_view Path, std::string_view Value, TValueForm Form) {
    (void)Path;
    (void)Value;
    (void)Form;
  }
};

/// The first place where the stream does not fit the format.
class TWalkError : public std::runtime_error {
 public:
  TWalkError(size_t Offset, const std::string& Message);
  size_t Offset() const noexcept { return FOffset; }

 private:
  size_t FOffset;
};

/// How strings are quoted: by default longer ones are cut after this many characters.
inline constexpr size_t kShownCharacters = 64;

/// Walks the tree stream `Stream`, reporting to `Visitor`. Raises `TWalkError` at the first
/// part that does not fit (the rows before it have been reported). Bytes after the root object
/// and bytes a reader would drop are reported as `TRowKind::Unread` rows, not as errors, and
/// so is the rest of a body that neither property records nor a list body fit (values without
/// names, as an old writer stored them). Strings are quoted with at most `ShownCharacters`
/// characters (0: whole). Returns the number of bytes after the root object.
size_t WalkTreeStream(std::string_view Stream, TStreamVisitor& Visitor,
                      size_t ShownCharacters = kShownCharacters);

}  // namespace treecoll
