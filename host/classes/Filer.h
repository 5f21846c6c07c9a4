//===- host/classes/Filer.h - TFiler, TReader, TWriter: the binary component format -*- C++ -*-===//
//
// The host stores components (forms, data modules, a `TRootCollection`) in its binary component
// format. `TReader` and `TWriter` read and write that format value by value; the component
// level (published properties, defined properties, child components) builds on the values.
//
// A component image:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     signature "TPF0" (54 50 46 30)
//   4       ...   the root component
//
// A component:
//
//   SIZE  DESCRIPTION
//   0/1   prefix 0xF0 | flags, present only when a flag is set (ffInherited 1, ffChildPos 2,
//         ffInline 4); with ffChildPos an integer value (the child position) follows
//   1+n   class name, a short string: a length byte, then the bytes
//   1+n   component name, a short string (may be empty)
//   ...   properties, each a short string (the name, dotted for nested objects: "Font.Size")
//         followed by one value
//   1     vaNull, the end of the properties
//   ...   child components, each in this same form
//   1     vaNull, the end of the children
//
// A value is a tag byte followed by its data (integers little-endian):
//
//   TAG  NAME          DATA
//   0    vaNull        none; ends a list, a property list, a component's children
//   1    vaList        values up to a vaNull
//   2    vaInt8        1 byte, signed
//   3    vaInt16       2 bytes, signed
//   4    vaInt32       4 bytes, signed
//   5    vaExtended    10 bytes, 80-bit extended float
//   6    vaString      a length byte, then the bytes
//   7    vaIdent       a length byte, then the identifier
//   8    vaFalse       none
//   9    vaTrue        none
//   10   vaBinary      4-byte length, then the bytes
//   11   vaSet         element names as short strings, ended by an empty short string
//   12   vaLString     4-byte length, then the bytes
//   13   vaNil         none
//   14   vaCollection  items up to a vaNull; an item is an optional integer value (its order)
//                      followed by vaList, properties, vaNull
//   15   vaSingle      4 bytes, IEEE single
//   16   vaCurrency    8 bytes, signed, in ten-thousandths
//   17   vaDate        8 bytes, IEEE double (days since 30 December 1899)
//   18   vaWString     4-byte count of UTF-16 code units, then 2 bytes per unit
//   19   vaInt64       8 bytes, signed
//   20   vaUTF8String  4-byte length, then UTF-8 bytes
//   21   vaDouble      8 bytes, IEEE double
//   22   vaQWord       8 bytes, unsigned (written by Free Pascal's Classes unit, whose tags this
//                      reader takes in either dialect)
//
// Defined properties follow the published ones under their own names: data declared with
// `DefineProperty` as values, data declared with `DefineBinaryProperty` as one vaBinary value.
// A string list (`TStrings`) with lines stores them as the defined property "Strings": vaList,
// one string value (vaString or vaLString) per line, vaNull; reading empties the list first.
// An image may stand behind a component resource header (host/classes/Streams.h).
//
// Dialects: Free Pascal's Classes unit, an independent implementation of the host library,
// gives tag 21 another meaning: a wide string, stored as vaWString is. A filer whose dialect is
// `TFilerDialect::FreePascal` reads its 21 so and writes no vaDouble (a double goes out as
// vaExtended); everything else is common to both.
//
// Example: a `TComponent` named "C1" with Tag 5 is the 26 bytes
//   54 50 46 30  0A 54 43 6F 6D 70 6F 6E 65 6E 74  02 43 31  03 54 61 67  02 05  00  00
//   "TPF0"       class name "TComponent"            name     "Tag"        Int8 5 end end
//
// Writers choose the smallest integer tag that holds the value and vaString for strings of up
// to 255 bytes; readers accept every tag that can carry the value asked for. Strings are
// 8-bit; where a wide string meets an 8-bit one it is converted as UTF-8.
//
// Reading is bounded: a count is never trusted for an allocation (data is taken in pieces as
// it arrives), a value or an image cut short raises `EReadError`, and components nested deeper
// than `MaxFilerNesting` levels (collections deeper than `MaxValueNesting`) raise `EReadError`
// (SNestingTooDeep) instead of exhausting memory or the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/System.h"
#include "host/typinfo/Values.h"

namespace host {

class TStream;
class TPersistent;
class TComponent;
class TCollection;
class TReader;
class TWriter;
struct TPropInfo;

/// The value tags of the binary component format.
enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
  vaQWord = 22,
};

/// Which implementation's meaning of the value tags a filer follows (see the top of this file).
enum class TFilerDialect : uint8_t {
  Host,        ///< the host's own: tag 21 is a double
  FreePascal,  ///< Free Pascal's Classes unit: tag 21 is a wide string
};

/// Flags of a component header, as bits of `TFilerFlags`.
enum TFilerFlag : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
using TFilerFlags = uint8_t;

/// The four bytes that open a component image.
inline constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};
/// How deeply components and values may nest in an image or a text form. No real form comes
/// near it (the host sets none); it keeps a hostile image from growing the text (indented two
/// spaces a level) or the reader's lists of open components without end. Components, lists
/// and the conversions between the forms nest without native recursion.
inline constexpr int MaxFilerNesting = 1000;
/// How deeply `TReader` and `TWriter` nest collections in collections and objects in objects,
/// which they read and write recursively; far beyond what a class declares.
inline constexpr int MaxValueNesting = 64;

/// The base of `TReader` and `TWriter`: a buffer over a stream that the filer does not own,
/// and the declaration of unpublished data (`DefineProperty`, `DefineBinaryProperty`) that a
/// persistent's `DefineProperties` makes.
class TFiler : public TObject {
  QUORVEL_CLASS(TFiler, TObject)

 public:
  using TReaderProc = TMethod<void(TReader*)>;
  using TWriterProc = TMethod<void(TWriter*)>;
  using TStreamProc = TMethod<void(TStream*)>;

  /// A filer over `Stream` with a buffer of `BufSize` bytes (at least 1 is used).
  TFiler(TStream* Stream, int BufSize);

  /// Declares a property stored as values: the reader calls `ReadData` when it meets `Name`,
  /// the writer writes `Name` and calls `WriteData` when `HasData` is true.
  virtual void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData,
                              bool HasData) = 0;
  /// Declares a property stored as one vaBinary value: the reader calls `ReadData` with a
  /// stream holding exactly the stored bytes, positioned at their start; the writer, when
  /// `HasData` is true, calls `WriteData` with an empty stream to fill and stores what it got.
  virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                                    TStreamProc WriteData, bool HasData) = 0;
  /// The reader gives unread buffered bytes back to the stream; the writer writes its buffer.
  virtual void FlushBuffer() = 0;

  /// The meaning of the value tags read and written; the host's own unless set.
  TFilerDialect Dialect() const noexcept { return FDialect; }
  void SetDialect(TFilerDialect Value) noexcept { FDialect = Value; }

  /// The object the one being written is compared with (only what differs is written), or
  /// nil; the writer sets it for each child from its parent's ancestor.
  TPersistent* Ancestor() const noexcept { return FAncestor; }
  void SetAncestor(TPersistent* Value) noexcept { FAncestor = Value; }
  /// The ancestor of the root being written, or nil.
  TComponent* RootAncestor() const noexcept { return FRootAncestor; }

  /// The component whose image is being read or written, or nil.
  TComponent* Root() const noexcept { return FRoot; }
  void SetRoot(TComponent* Value) noexcept { FRoot = Value; }
  /// The component whose owned components references are looked up in, or nil.
  TComponent* LookupRoot() const noexcept { return FLookupRoot; }

 protected:
  /// `FlushBuffer` for a destructor, which cannot report: a failure is dropped.
  void FlushBufferQuietly() noexcept;

  TStream* FStream;
  std::vector<uint8_t> FBuffer;
  size_t FBufPos = 0;
  size_t FBufEnd = 0;
  TComponent* FRoot = nullptr;
  TComponent* FLookupRoot = nullptr;
  TFilerDialect FDialect = TFilerDialect::Host;
  TPersistent* FAncestor = nullptr;
  TComponent* FRootAncestor = nullptr;
};

/// Reads the binary component format. Every read that finds other data than asked for raises
/// `EReadError`: SInvalidImage for a wrong tag or signature, SReadError for data cut short.
class TReader : public TFiler {
  QUORVEL_CLASS(TReader, TFiler)

 public:
  TReader(TStream* Stream, int BufSize);
  /// Gives the bytes read ahead back to the stream, so that it stands just after the last value
  /// read.
  ~TReader() override;

  void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;
  void FlushBuffer() override;

  /// Reads exactly `Count` bytes.
  void Read(void* Buffer, int64_t Count);
  /// The stream position of the next unread byte.
  int64_t Position();

  /// The tag of the next value, without taking it. Bytes that are no tag come back as they are.
  TValueType NextValue();
  TValueType ReadValue();
  /// Takes the next tag; raises when it is not `Value`.
  void CheckValue(TValueType Value);
  /// True when the next value is vaNull.
  bool EndOfList() { return NextValue() == vaNull; }
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }

  /// Raises unless the next four bytes are the signature.
  void ReadSignature();
  /// Reads a component header's prefix: no byte when the next is below 0xF0; else its flags,
  /// and the child position (an integer value) when ffChildPos is among them.
  void ReadPrefix(TFilerFlags& Flags, int32_t& AChildPos);
  /// A short string without tag: a length byte, then the bytes (names, class names).
  std::string ReadStr();

  /// vaString, vaLString, vaUTF8String (as they are) or vaWString (as UTF-8).
  std::string ReadString();
  /// vaWString, or an 8-bit string decoded as UTF-8 (invalid bytes raise).
  std::u16string ReadWideString();
  /// vaIdent, or "False", "True", "nil", "Null" for vaFalse, vaTrue, vaNil, vaNull.
  std::string ReadIdent();
  /// vaInt8, vaInt16, vaInt32.
  int32_t ReadInteger();
  /// Any integer tag, vaInt64 included, and a vaQWord up to the largest Int64.
  int64_t ReadInt64();
  /// vaFalse or vaTrue.
  bool ReadBoolean();
  /// A string of exactly one byte.
  char ReadChar();
  /// vaExtended, vaDouble, vaSingle, vaDate, vaCurrency or an integer.
  long double ReadFloat();
  /// vaSingle or what ReadFloat takes.
  float ReadSingle();
  /// vaDate or what ReadFloat takes.
  double ReadDate();
  /// vaCurrency, in ten-thousandths, or what ReadFloat takes (scaled and rounded).
  int64_t ReadCurrency();
  /// vaSet: the element names in stored order.
  std::vector<std::string> ReadSet();
  /// vaBinary: the bytes.
  std::vector<uint8_t> ReadBinary();
  /// A variant's value in any of its forms: vaNil is unassigned, vaNull is Null, and every
  /// number and string keeps its form. A variant array raises EReadError.
  TVariant ReadVariant();
  /// Takes the next value whatever it holds, lists and collections included.
  void SkipValue();

  // Components. Properties are found by name (exactly, else without regard to letter case)
  // and set by their type kind; a name that is neither published nor defined raises
  // EReadError (SUnknownProperty), a value that does not suit the property EReadError
  // (SInvalidPropertyValue or the type information's message). An event is bound to the
  // published method of its name of the root (without root, of the first component read); a
  // name the root does not publish raises EReadError (SMethodNotFound). A child's position
  // (ffChildPos) is read and left aside. Errors of the components' own code pass unchanged.

  /// The parent given to the components read; a control takes it in its `ReadState`.
  TComponent* Parent() const noexcept { return FParent; }
  void SetParent(TComponent* Value) noexcept { FParent = Value; }
  /// The owner of the components the reader creates; when nil, the root owns them, and without
  /// root the first component read.
  TComponent* Owner() const noexcept { return FOwner; }
  void SetOwner(TComponent* Value) noexcept { FOwner = Value; }

  /// Starts empty lists of the components read and of the references to resolve.
  void BeginReferences();
  /// Sets each property that names a component: a name is looked up among the components of
  /// the lookup root (the root, else the first component read), the root itself included;
  /// "Form2.Button1" among those of the component named Form2 that the root's owner owns. A
  /// name not found leaves its property as it was. Then calls `Loaded` on every component
  /// read, in the order read.
  void FixupReferences();
  /// Forgets the lists that BeginReferences started.
  void EndReferences();

  /// Reads one component into `Component`, or for nil into a new component of the class named
  /// (looked up in the class registry, `EClassNotFound` when absent) owned as `Owner` says; an
  /// inherited component (ffInherited) is found among the owner's components instead. The
  /// component is renamed to the stored name. A component created here is destroyed again when
  /// its reading fails.
  TComponent* ReadComponent(TComponent* Component);
  /// Reads the signature and the root component into `Root` (whose class name is not checked)
  /// or, for nil, into a new component without owner that the caller then owns; resolves the
  /// references and calls `Loaded` on every component read.
  TComponent* ReadRootComponent(TComponent* Root);
  /// Reads the properties and the child components of `Instance`: `TComponent::ReadState`.
  void ReadData(TComponent* Instance);
  /// Reads one property, its name and value, into `Instance`.
  void ReadProperty(TPersistent* Instance);
  /// Reads the items of a vaCollection value (its tag taken) into `Collection`; it is emptied
  /// first when the value holds an item. Collections nested deeper than `MaxValueNesting`
  /// raise EReadError (SNestingTooDeep).
  void ReadCollection(TCollection* Collection);

 protected:
  /// The tag a byte stands for in the reader's dialect.
  TValueType TagOf(uint8_t Byte) const noexcept;
  /// Reads `Count` bytes arriving in pieces, so that a false count costs no memory.
  std::string ReadBytes(int64_t Count);
  /// Steps over `Count` bytes.
  void Skip(int64_t Count);
  int32_t ReadLength();
  /// The count and code units of a vaWString whose tag was taken.
  std::u16string ReadUtf16();
  void FillBuffer();

  /// The property being read, emptied by the defined property that takes it.
  std::string FPropName;

 private:
  struct TFixup {
    TComponent* Component;  // the component being read when the reference was met
    TPersistent* Instance;  // the object that has the property
    const TPropInfo* Prop;
    std::string Name;
  };

  /// A component whose children are being read.
  struct TOpenComponent {
    TComponent* Instance;
    TComponent* Parent;                   // given to its children
    TComponent* Owner;                    // of its children
    std::unique_ptr<TComponent> Created;  // made by this read, destroyed again when it fails
  };

  void ReadOpenChildren();
  /// Ends the reading of a component whose children were read.
  void Complete(TComponent* Component);
  void ReadPropValue(TPersistent* Instance, const TPropInfo* Prop);
  /// The ordinal of a value of the integer, character, enumeration or set type `Type`.
  int32_t ReadOrdinal(const TTypeInfo* Type);
  void ReadMethodProp(TPersistent* Instance, const TPropInfo* Prop);
  void ReadObjectProp(TPersistent* Instance, const TPropInfo* Prop);
  TComponent* CreateComponent(const std::string& ClassName);
  TComponent* ChildOwner() const noexcept;
  TComponent* ResolveReference(const std::string& Name) const;
  void Forget(TComponent* Component);

  int FNesting = 0;
  TComponent* FParent = nullptr;
  TComponent* FOwner = nullptr;
  TComponent* FFirst = nullptr;      // the first component read since BeginReferences
  TComponent* FReading = nullptr;    // the component whose properties are being read
  std::vector<TComponent*> FLoaded;  // every component read, in order
  std::vector<TFixup> FFixups;
  std::vector<TOpenComponent> FOpen;
  bool FInChildLoop = false;
};

/// Writes the binary component format. Bytes collect in the buffer and reach the stream when it
/// is full and at `FlushBuffer`; call `FlushBuffer` before the writer goes, since the
/// destructor flushes too but cannot report a failure.
class TWriter : public TFiler {
  QUORVEL_CLASS(TWriter, TFiler)

 public:
  TWriter(TStream* Stream, int BufSize);
  ~TWriter() override;

  void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;
  void FlushBuffer() override;

  void Write(const void* Buffer, int64_t Count);
  /// The stream position the next byte will have.
  int64_t Position();

  void WriteValue(TValueType Value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteSignature();
  /// Writes the prefix byte when `Flags` is not empty, then the child position with ffChildPos.
  void WritePrefix(TFilerFlags Flags, int32_t AChildPos);
  /// A short string without tag. Raises EWriteError for more than 255 bytes.
  void WriteStr(const std::string& Value);

  /// vaString up to 255 bytes, else vaLString.
  void WriteString(const std::string& Value);
  /// vaWString, or as `WriteString` when every character is ASCII.
  void WriteWideString(const std::u16string& Value);
  /// vaFalse, vaTrue, vaNil, vaNull for those words in any letter case, else vaIdent.
  void WriteIdent(const std::string& Ident);
  /// The smallest of vaInt8, vaInt16, vaInt32, vaInt64 that holds `Value`.
  void WriteInteger(int64_t Value);
  void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
  void WriteChar(char Value) { WriteString(std::string(1, Value)); }
  void WriteFloat(long double Value);
  void WriteSingle(float Value);
  /// vaDouble; vaExtended in the Free Pascal dialect, which has no double tag.
  void WriteDouble(double Value);
  void WriteDate(double Value);
  /// `Value` in ten-thousandths.
  void WriteCurrency(int64_t Value);
  /// vaQWord, for values beyond Int64 (smaller ones as `WriteInteger`).
  void WriteQWord(uint64_t Value);
  /// vaSet with the element names in the order given.
  void WriteSet(const std::vector<std::string>& Names);
  void WriteBinary(const void* Data, int64_t Count);
  /// A variant's value in its own form; unassigned as vaNil, Null as vaNull.
  void WriteVariant(const TVariant& Value);

  // Components. Published properties that have a writer are written in declaration order
  // when stored: ordinals always (an unsigned 32-bit value by its bits), strings when not
  // empty, floats when not 0, variants when assigned, events by the name of the root's
  // published method that holds their code, component references by name when the component
  // has one, nested objects as dotted names, collections as item lists. Against an ancestor
  // only what differs from it is written (an event or reference the ancestor has and this one
  // lacks as nil). Then the object's defined properties follow.

  /// Writes the signature and `Root` with its children.
  void WriteRootComponent(TComponent* Root);
  /// Writes `Root` as a descendant of `AAncestor` (nil: as `WriteRootComponent`): of each
  /// object only the properties that differ from its ancestor's, each child that the ancestor
  /// has flagged inherited (and written against the ancestor's child of its name), and a child
  /// that is new or stands elsewhere than in the ancestor flagged with its position.
  void WriteDescendent(TComponent* Root, TComponent* AAncestor);
  /// Writes `Component` through its `WriteState`. Components nested deeper than
  /// `MaxFilerNesting` (nested objects deeper than `MaxValueNesting`) raise EWriteError
  /// (SNestingTooDeep).
  void WriteComponent(TComponent* Component);
  /// Writes the header, properties and child components of `Instance`:
  /// `TComponent::WriteState`.
  void WriteData(TComponent* Instance);
  /// Writes the stored published properties and the defined properties of `Instance`.
  void WriteProperties(TPersistent* Instance);
  /// Writes a vaCollection value with the collection's items.
  void WriteCollection(TCollection* Value);

 protected:
  /// The dotted path of the nested object whose properties are being written ("Font.").
  std::string FPropPath;

 private:
  /// A component whose children are being written, with its ancestor's children.
  struct TOpenComponent {
    std::vector<TComponent*> Children;
    size_t Next = 0;
    bool HasAncestors = false;
    std::vector<TComponent*> Ancestors;
  };

  void AddChild(TComponent* Child);
  void PrepareChild(const TOpenComponent& Parent, TComponent* Child, int32_t Position);
  void WriteOrdinal(const TTypeInfo* Type, int32_t Value);
  static bool SameItems(TCollection* A, TCollection* B);
  void Emit(const void* Data, size_t Count);
  /// A tag followed by the low `Size` bytes of `Bits`, little-endian.
  void WriteTagged(TValueType Tag, uint64_t Bits, int Size);
  void WriteProperty(TPersistent* Instance, const TPropInfo* Prop);
  void WriteObjectProp(TPersistent* Instance, const TPropInfo* Prop);
  /// An event, by the name of its method; nothing when it is the ancestor's (or nil's).
  void WriteMethodProp(TPersistent* Instance, TPersistent* Ancestor, const TPropInfo* Prop);

  int FNesting = 0;
  std::vector<TOpenComponent> FOpen;
  bool FInChildLoop = false;
  std::vector<TComponent*>* FCollecting = nullptr;  // where GetChildren reports to
  TFilerFlags FChildFlags = 0;                      // for the header of the next child
  int32_t FChildPosition = 0;
};

}  // namespace host
