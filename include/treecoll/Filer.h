//===- treecoll/Filer.h - The tree stream reader and writer (include Treecoll.h) -*- C++ -*-===//
//
// `TTreeCollFiler` reads and writes the library's binary tree stream over a host stream that
// its caller owns. The stream has no signature, version or checksum: it begins directly with
// the 4-byte length of the root's object body.
//
// Primitives (every integer little-endian two's complement, no padding anywhere):
//
//   SIZE  DESCRIPTION
//   1     value tag (`TValueType`): 0 empty string / list end, 1 list begin, 6 short string,
//         9 object value, 11 set value, 12 long string, 13 nil value, 14 collection value
//   1,2,4 integers (`ShortInt`, `SmallInt`, `LongInt`)
//   10    float: bytes 0-7 the 64-bit significand with its explicit integer bit, bytes 8-9 the
//         15-bit exponent biased by 16383 in bits 0-14 and the sign in bit 15 (the x87
//         double-extended format)
//   var   string: tag 0 for the empty string; tag 6, a length byte n (1-255), n bytes; or tag
//         12, a 4-byte length n, n bytes. Bytes are copied as they are, without terminator.
//
// Examples: "" is 00; "A" is 06 01 41; a string of 256 bytes starts 0C 00 01 00 00;
// SmallInt -2 is FE FF; the float 1.0 is 00 00 00 00 00 00 00 80 FF 3F.
//
// Objects. Every persistent object is written as a framed object:
//
//   SIZE  DESCRIPTION
//   4     body length L (the exact size of what follows)
//   L     the property records, then the list body of a collection, tree node or string list
//
// with one property record per published property that is stored and has a writer, in
// ascending byte-wise name order (a prefix first), with no count and no end mark:
//
//   SIZE  DESCRIPTION
//   var   the name, as a string value with tag 6
//   4     end offset: the position just past the value, counted from the first byte of the body
//   var   the value, by type kind: integer and enumeration (Boolean included) the low 1, 2 or
//         4 bytes by ordinal type (byte, word, long); char 1 byte; float 10 bytes; short and
//         long string a string value; set tag 11, the names of the members present by
//         ascending ordinal, tag 0; class tag 13 for nil, tag 14 and a collection list body
//         for a collection, tag 9 and a framed object for another persistent object
//
// Events, wide characters, wide strings and variants have no value form: writing an object
// that stores one fails.
//
// List bodies begin with a 4-byte count: a collection's items follow as framed objects, a
// string list's strings as string values, a tree node's children each as its class name (a
// string value) and its framed object. A whole tree is its root as one framed object; the
// root's class is not written. A tree of one node of class TTreeCollection is the 8 bytes
// 04 00 00 00 00 00 00 00.
//
// Worked example: a root R (Weight 1) of class `TSampleNode` (published `Caption`, a string,
// and `Weight`, an Integer) holding A (2) and B (3), A holding D (4), is 199 bytes:
//
//   OFFSET  SIZE  BYTES                 DESCRIPTION
//   0       4     C3 00 00 00           body length of R: 195
//   4       9     06 07 "Caption"       name
//   13      4     10 00 00 00           end offset 16 (the body starts at 4: the value ends at 20)
//   17      3     06 01 "R"             Caption value
//   20      8     06 06 "Weight"        name
//   28      4     20 00 00 00           end offset 32
//   32      4     01 00 00 00           Weight value 1
//   36      4     02 00 00 00           R has 2 children
//   40      13    06 0B "TSampleNode"   class of A
//   53      4     59 00 00 00           body length of A: 89 (A's records as R's, then 1 child: D)
//   93      13    06 0B "TSampleNode"   class of D
//   106     4     24 00 00 00           body length of D: 36 (records, then 00 00 00 00: no
//                                       children)
//   146     13    06 0B "TSampleNode"   class of B
//   159     4     24 00 00 00           body length of B: 36
//
// Reading merges the class's sorted properties with the stream's records: a record of a
// property the class lacks is stepped over by its end offset, a property the stream lacks keeps
// its value, and a body whose first byte is not tag 6 holds bare values in name order (the
// old method). Records that sort after the class's last property are stepped over too, and
// properties that sort after the stream's last record keep their values, so adding or removing
// a property of a node class never makes old streams misread. A damaged stream raises an
// error: the reader never leaves the frame it is in, never goes back, and never allocates more
// than the bytes that remain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/Classes.h"
#include "host/TypInfo.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

/// The value tags of the tree stream: the host's value types it uses, taken from them so that
/// the two cannot differ. The tree stream uses the host's `vaTrue` (9) as the tag of an object
/// value.
enum TValueType : uint8_t {
  vaNull = host::vaNull,
  vaList = host::vaList,
  vaString = host::vaString,
  vaTrue = host::vaTrue,
  vaSet = host::vaSet,
  vaLString = host::vaLString,
  vaNil = host::vaNil,
  vaCollection = host::vaCollection,
};

/// The message of a filer used without stream.
inline constexpr const char* SStreamNotAssigned = "Stream not assigned";
/// The message of a property whose type the stream has no value form for.
inline constexpr const char* SUnknownPropertyType = "Unknown property type - %S";

/// The value step: reads or writes one property of `Instance`.
using TRWCallBack =
    host::TMethod<void(host::TPersistent* Instance, host::PPropInfo PropInfo, bool& OldMethod)>;
/// The name step: gives the name of the next record.
using TPCallback =
    host::TMethod<std::string(host::TPersistent* Instance, host::PPropInfo PropInfo)>;
/// The skip step: steps over one record.
using TSPCallBack = host::TMethod<void()>;

/// Reader and writer of the tree stream. It never owns its stream; reads and writes move
/// exactly the bytes asked for or raise the host's `EReadError` / `EWriteError`. Every
/// operation except construction, `SetStream` and `CheckStream` needs a stream.
class TTreeCollFiler : public host::TObject {
  QUORVEL_CLASS(TTreeCollFiler, host::TObject)

 public:
  /// A filer over `AStream`, which may be nil; nothing is read or written.
  explicit TTreeCollFiler(host::TStream* AStream) noexcept : FStream(AStream) {}
  /// Leaves the stream alone.
  ~TTreeCollFiler() override = default;

  host::TStream* GetStream() const noexcept { return FStream; }
  /// Replaces the stream, without any check.
  void SetStream(host::TStream* AStream) noexcept { FStream = AStream; }
  /// Raises `host::Exception` "Stream not assigned" when the stream is nil.
  void CheckStream() const;

  /// Moves the stream's position (origin 0 from the beginning, 1 from the current position);
  /// returns the new position.
  int64_t Seek(int32_t Offset, uint16_t Origin);
  /// True at or beyond the end of the stream.
  bool Eof();
  /// True at position 0.
  bool Bof();

  /// Moves exactly `Count` bytes from the stream; `EReadError` when fewer remain.
  void Read(void* Buffer, int32_t Count);
  /// Moves exactly `Count` bytes to the stream; the stream's write error when it cannot.
  void Write(const void* Buffer, int32_t Count);

  TValueType ReadValue();
  void WriteValue(TValueType Value);
  /// The next tag, without consuming it.
  TValueType NextValue();

  char ReadChar();
  void WriteChar(char Value);
  int8_t ReadShortInt();
  void WriteShortInt(int8_t Value);
  int16_t ReadSmallInt();
  void WriteSmallInt(int16_t Value);
  int32_t ReadLongInt();
  void WriteLongInt(int32_t Value);
  /// 10 bytes; every finite value, infinity and NaN of the 10-byte form converts exactly.
  long double ReadFloat();
  void WriteFloat(long double Value);

  /// Writes tag 0 for "", tag 6 and a length byte up to 255 bytes, else tag 12 and a 4-byte
  /// length; then the bytes.
  void WriteString(std::string_view Value);
  /// Reads a string of tag 0, 6 or 12. Another tag raises `EReadError`
  /// (SInvalidPropertyValue) with the tag consumed; a length beyond what remains, or a
  /// negative one, raises `EReadError` before anything is allocated for it.
  std::string ReadString();

  /// Tag 1.
  void WriteListBegin();
  /// Tag 0.
  void WriteListEnd();
  /// Steps over one framed object: reads its 4-byte body length and moves past the body.
  void SkipClass();

  // ---- Objects and properties ---------------------------------------------------------
  //
  // Inside the property walk of `WriteObject` and `ReadObject` every failure, also of objects
  // nested in property values, becomes `ETreeCollectionError` (SInvalidPropertyValue).
  // Failures outside it (body length, list bodies, an unknown child class) reach the caller
  // unchanged. Objects held by properties nest at most 256 deep (a cycle of objects, or a
  // stream nesting deeper, fails the same way); tree nodes nest without limit.

  /// Writes `Object` (not nil) as one framed object with its whole subtree. The bytes are
  /// assembled in memory and reach the stream in one write, so after a failure the stream is
  /// unchanged (unless that write itself failed). "Stream not assigned" without stream.
  void WriteObject(host::TPersistent* Object);
  /// Reads one framed object into the existing `Object` (not nil). A body length of 0 or less
  /// changes nothing; one beyond the end of the stream raises `EReadError` before anything is
  /// allocated. The stream then stands past the body, also after a failure inside it. A tree
  /// node's children are replaced only when the stream records some; every batch opened is
  /// closed on every path. After a failure `Object` is partly read.
  void ReadObject(host::TPersistent* Object);

  /// The name step of writing: writes the property's name and returns it.
  std::string WritePropertyName(host::TPersistent* Instance, host::PPropInfo PropInfo);
  /// The name step of reading: the name of the record at the position (consuming nothing), or
  /// "" when the next byte is not tag 6.
  std::string ReadPropertyName(host::TPersistent* Instance, host::PPropInfo PropInfo);
  /// The value step of writing: the end offset (counted from the stream's start) and the
  /// value; nothing for a property without writer. A type kind without value form raises
  /// `host::Exception` "Unknown property type - <type name>".
  void WriteProperty(host::TPersistent* Instance, host::PPropInfo PropInfo, bool& OldMethod);
  /// The value step of reading: unless `OldMethod`, the name and end offset, then the value,
  /// stored through the property's writer. Raises `EReadError` (SReadOnlyProperty) for a
  /// property without writer, `EReadError` (SInvalidPropertyValue) for a wrong tag.
  void ReadProperty(host::TPersistent* Instance, host::PPropInfo PropInfo, bool& OldMethod);
  /// The skip step: reads a name and an end offset and moves to that offset. An offset that
  /// would move back raises `ETreeCollectionError` (SInvalidPropertyValue).
  void SkipProperty();

  // ---- List bodies (each at the stream's position) --------------------------------------

  /// The item count, then each item as a framed object.
  void WriteCollection(host::TCollection* Collection);
  /// Empties the collection (always) and adds and reads each item, inside a batch.
  void ReadCollection(host::TCollection* Collection);
  /// The string count, then each string.
  void WriteStrings(host::TStrings* Strings);
  /// Empties the list (always) and adds each string read, inside a batch; no objects.
  void ReadStrings(host::TStrings* Strings);
  /// The child count, then each child's class name and framed object.
  void WriteTreeCollection(TTreeCollection* Node);
  /// Reads the child count; when it is above 0, clears the node and adds each child by its
  /// class name (registered with the host; else `ETreeCollectionError` with the
  /// class-not-found text, the children read before it staying), then reads it. Each new
  /// child takes the node's change handler.
  void ReadTreeCollection(TTreeCollection* Node);

 private:
  host::TStream* FStream;
};

/// Writes `Node` and its whole subtree as one framed object at the stream's position. The
/// stream receives the bytes in one write, only when all of them were made.
void WriteCollectionToStream(TTreeCollection* Node, host::TStream* Stream);
/// Reads one framed object from the stream's position into the existing `Node`; see
/// `TTreeCollFiler::ReadObject`.
void ReadCollectionFromStream(TTreeCollection* Node, host::TStream* Stream);
/// As above, with `Options`: with `KeepUnknown`, nodes keep the records their classes do not
/// publish and children of unregistered classes become `TGenericNode`s, so that saving the
/// untouched tree gives the same bytes. After a failure the stream stands where reading
/// stopped.
void ReadCollectionFromStream(TTreeCollection* Node, host::TStream* Stream,
                              const TReadOptions& Options);

/// Copies the stored published properties of `Source` onto `Destination` through their
/// writers (wide strings included; events, wide characters and properties without writer
/// left alone). With `Deep`, objects held by class-typed properties of both are copied the
/// same way when both are persistent; references are never changed. A `Destination` that is
/// not of `Source`'s class or a class derived from it raises `host::EConvertError`
/// (SAssignError), as does such a pair of held objects. Neither may be nil.
void AssignProperties(host::TPersistent* Source, host::TPersistent* Destination, bool Deep);

}  // namespace Treecoll
