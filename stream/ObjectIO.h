//===- stream/ObjectIO.h - The object layer of the tree stream over bytes in memory -*- C++ -*-===//
//
// Internal to the library; not installed. `TObjectWriter` writes framed objects, property
// records and list bodies into one growing buffer, reserving each length and end offset and
// patching it in place once the bytes it counts are written. `TObjectReader` parses the same
// forms from bytes in memory with a cursor that never passes the end of the frame it is in.
// Both walk the children of tree nodes with explicit stacks, so the depth of a tree costs heap,
// not call stack. Objects held by class-typed properties nest by recursion, limited to
// `kMaxObjectNesting` levels so that neither a cycle of objects nor a hostile stream can
// exhaust the stack.
//
// Positions of end offsets count from the first byte of the enclosing object body. A body
// start may lie before the first byte of the buffer or view (a negative `BodyStart`): the
// filer's public steps work at some position of the caller's stream, whose start is their body
// start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "host/Classes.h"
#include "host/TypInfo.h"
#include "host/classes/ByteOrder.h"
#include "host/classes/Nesting.h"
#include "host/system/LargeBlocks.h"
#include "treecoll/TreeNode.h"

namespace Treecoll::detail {

inline constexpr int kMaxObjectNesting = 256;

/// The bytes an integer or enumeration value of ordinal type `Ord` takes in the stream.
inline constexpr std::size_t OrdinalWidth(host::TOrdType Ord) noexcept {
  return Ord <= host::otUByte ? 1 : Ord <= host::otUWord ? 2 : 4;
}

/// How the tree stream stores a value, by the kind of the property's type: an ordinal of the
/// type's width, a character's one byte, a 10-byte extended float, a string record, a set of
/// member names, an object value. `None`: the stream has no form for the kind (wide strings,
/// events, ...), and reading or writing such a property raises "Unknown property type".
enum class TValueForm : uint8_t { None, Ordinal, Char, Float, String, Set, Object };

/// The value form of each type kind, by the kind's number.
inline constexpr auto kValueForms = [] {
  std::array<TValueForm, host::tkDynArray + 1> forms{};
  forms[host::tkInteger] = forms[host::tkEnumeration] = TValueForm::Ordinal;
  forms[host::tkChar] = TValueForm::Char;
  forms[host::tkFloat] = TValueForm::Float;
  forms[host::tkString] = forms[host::tkLString] = TValueForm::String;
  forms[host::tkSet] = TValueForm::Set;
  forms[host::tkClass] = TValueForm::Object;
  return forms;
}();

inline constexpr TValueForm ValueFormOf(host::TTypeKind Kind) noexcept {
  return Kind < kValueForms.size() ? kValueForms[Kind] : TValueForm::None;
}

/// Raises "Unknown property type" for a property of type `Type`, which has no value form.
[[noreturn]] void RaiseUnknownPropertyType(host::PTypeInfo Type);

/// Counts the nesting of objects held by properties while one is handled; one level too many
/// raises `ETreeCollectionError` (SInvalidPropertyValue).
class TNestingGuard : public host::TNestingGuard {
 public:
  explicit TNestingGuard(int& Nesting)
      : host::TNestingGuard(Nesting, kMaxObjectNesting, RaiseNestingTooDeep) {}

 private:
  [[noreturn]] static void RaiseNestingTooDeep();
};

/// A growing byte buffer: its own, or the room past the end of a stream in memory. It grows
/// by half, so that its spare room stays below half of the bytes written.
class TByteSink {
 public:
  TByteSink() = default;
  /// Writes into the room past the end of `Target` (whose position must be its end and whose
  /// `RoomPastEnd` gives room), which keeps its size and position until `CommitTo`: the bytes
  /// land where the stream's one write would have copied them. When the target lends no more
  /// room, the sink goes on in a block of its own.
  explicit TByteSink(host::TStream* Target) : FTarget(Target) {}
  TByteSink(const TByteSink&) = delete;
  TByteSink& operator=(const TByteSink&) = delete;
  ~TByteSink();

  std::size_t Size() const noexcept { return FSize; }
  const uint8_t* Data() const noexcept { return FData; }

  /// `Count` more bytes at the end, to be filled by the caller.
  uint8_t* Append(std::size_t Count) { return Extend(Count); }
  /// Room for at least `Count` bytes past the end, which the caller fills and then claims
  /// with `Advance`: one capacity check for a run of writes of a bounded total size.
  uint8_t* Room(std::size_t Count) {
    if (FCapacity - FSize < Count) Grow(Count);
    return FData + FSize;
  }
  void Advance(std::size_t Count) noexcept { FSize += Count; }
  void PutByte(uint8_t Value) { *Extend(1) = Value; }
  void PutInt32(int32_t Value);
  /// The low `Width` bytes of `Bits`.
  void PutOrdinal(uint32_t Bits, std::size_t Width);
  void PutBytes(const void* Bytes, std::size_t Count);
  /// Writes a string value: tag 0, tag 6 with a length byte, or tag 12 with a 4-byte length.
  void PutString(std::string_view Value);
  /// Reserves 4 bytes to patch later; returns their position.
  std::size_t Reserve32() {
    Extend(4);
    return FSize - 4;
  }
  void Patch32(std::size_t At, int32_t Value) noexcept;
  /// Hands the bytes to `Stream` in one write (in place for the target stream).
  void CommitTo(host::TStream* Stream);

 private:
  uint8_t* Extend(std::size_t Count) {
    if (FCapacity - FSize < Count) Grow(Count);
    uint8_t* at = FData + FSize;
    FSize += Count;
    return at;
  }
  void Grow(std::size_t Count);

  host::TStream* FTarget = nullptr;
  uint8_t* FData = nullptr;
  std::size_t FSize = 0;
  std::size_t FCapacity = 0;
};

/// True when the merge treats `Prop` as stored on `Object`: its stored test holds and it has a
/// writer. A stored property without writer could not be read back, so it is left out on both
/// sides.
bool TakesPart(host::TObject* Object, host::PPropInfo Prop);
/// True when `Prop` is always stored and has a writer: it takes part whatever the object.
bool AlwaysStreamed(host::PPropInfo Prop) noexcept;
/// A property name as the stream writes it (06, the length, the bytes), made once per class
/// so that streaming neither formats nor compares names per object; empty for a name of more
/// than 255 bytes, which goes the general way.
std::string NameRecordOf(std::string_view Name);

/// How the writer treats each property of one class, made once per class and writer: an
/// ordinal or a long string is written as one piece, whose size is known before its first
/// byte; any other property goes through the value step.
struct TWritePlan {
  enum class TForm : uint8_t { General, Ordinal, String };
  struct TStep {
    host::PPropInfo Prop;
    std::string Name;  // the name record
    TForm Form = TForm::General;
    uint8_t Width = 0;    // of an ordinal: 1, 2 or 4
    bool Always = false;  // see AlwaysStreamed
  };
  static constexpr std::ptrdiff_t kNoField = -1;
  /// What a constant lead's copy may write past its end: it moves 16 bytes at a time.
  static constexpr std::size_t kLeadSlack = 16;
  /// A record of a plain class as the tree writer lays it down: the constant bytes before its
  /// value in one copy, then the value, read from the object's field where the property reads
  /// one, else through its accessor.
  struct TPlainRecord {
    const host::TPropAccessor* Access = nullptr;
    const uint8_t* Lead = nullptr;  // in Leads
    std::ptrdiff_t Field = kNoField;
    uint16_t LeadSize = 0;
    uint8_t Width = 0;  // of an ordinal; 0 for a string
  };

  /// The dynamic type the plan was made for: fields lie at one place in all its objects.
  const std::type_info* Type = nullptr;
  std::string ClassRecord;  // the class name as a string value
  std::vector<TStep> Steps;
  /// Every property is always streamed and written in one piece, so that a tree node of the
  /// class is written under one capacity check of `NodeBound` bytes.
  bool Plain = false;
  /// The most a plain node's class record, body length and records take (strings of up to 255
  /// bytes; a longer one, or one not held by reference, goes through the value step), with
  /// the slack of the copies that move whole words.
  std::size_t NodeBound = 0;
  /// Of a plain class, one for each step: the first record's lead starts with the head (the
  /// class record and the body length to patch), each lead ends with the name record and the
  /// end offset to patch.
  std::vector<TPlainRecord> Records;
  std::size_t HeadSize = 0;
  std::vector<uint8_t> Leads;  // the leads one after the other, and kLeadSlack bytes of zeros
};

class TObjectWriter {
 public:
  explicit TObjectWriter(TByteSink& Sink) noexcept : FSink(Sink) {}

  /// A framed object: body length, property records, then the list body of a collection,
  /// tree node or string list.
  void WriteObject(host::TPersistent* Object);
  /// The value step: the end offset and the value of `Prop` (nothing without writer).
  void WriteProperty(host::TPersistent* Object, host::PPropInfo Prop, int64_t BodyStart);
  void WriteCollection(host::TCollection* Collection);
  void WriteStrings(host::TStrings* Strings);
  void WriteTreeCollection(TTreeCollection* Node);

 private:
  struct TFrame {
    TTreeCollection* Node;
    int32_t Next;
    int32_t Count;
    std::size_t LengthAt;  // kNoLength for the list body written on its own
  };
  using TFrameStack = host::TBlockStack<TFrame>;
  static constexpr std::size_t kNoLength = static_cast<std::size_t>(-1);

  /// The plan of `Object`'s class; siblings are mostly of one class, so the last plan is
  /// tried first, by the dynamic type, which asks the object nothing.
  const TWritePlan& PlanOf(host::TPersistent* Object) {
    return FLastPlan != nullptr && FLastPlan->Type == &typeid(*Object) ? *FLastPlan
                                                                       : FindPlan(Object);
  }
  const TWritePlan& FindPlan(host::TPersistent* Object);
  /// The records of a plain class, from its steps and an object of its dynamic type.
  static void MakePlainRecords(TWritePlan& Plan, host::TPersistent* Object);
  /// The class record, the body length, the records and the child count of a child node,
  /// the length patched for a leaf; returns the node's frame. The plain form is written
  /// under one capacity check.
  TFrame WritePlainNode(TTreeCollection* Node, const TWritePlan& Plan);
  TFrame WriteNode(TTreeCollection* Node, const TWritePlan& Plan);
  /// `Child`, just taken from the top frame, and the nodes of its class that follow it in
  /// pre-order, with their frames opened and closed on `Stack`.
  void WritePlainTree(TFrameStack& Stack, TTreeCollection* Child, const TWritePlan& Plan);
  /// Closes the frames whose children are all written, patching their lengths; false when no
  /// frame is left.
  bool CloseDoneFrames(TFrameStack& Stack);
  /// The child count after a node's records, the length patched for a leaf.
  TFrame PutChildCount(TTreeCollection* Node, std::size_t LengthAt);
  void WriteProperties(host::TPersistent* Object, const TWritePlan& Plan, int64_t BodyStart);
  /// One property of the merge; false when it does not take part.
  bool WriteStep(host::TPersistent* Object, const TWritePlan::TStep& Step, int64_t BodyStart);
  /// The merge with the records `Node` keeps, in name order among the class's own; a kept
  /// record of a property the class writes gives way to it.
  void WriteWithKept(TTreeCollection* Node, const TWritePlan& Plan, int64_t BodyStart);
  void WriteValue(host::TPersistent* Object, host::PPropInfo Prop);
  bool WriteWholeRecord(host::TPersistent* Object, const TWritePlan::TStep& Step,
                        int64_t BodyStart);
  void WriteChildren(TTreeCollection* Node, std::size_t LengthAt);
  void PatchLength(std::size_t LengthAt);

  TByteSink& FSink;
  std::vector<std::unique_ptr<TWritePlan>> FPlans;
  const TWritePlan* FLastPlan = nullptr;
  int FNesting = 0;
};

/// What the reader knows of each property of one class, made once per class and reader, in
/// the order of the class's sorted list: whether the property always takes part, its name
/// record as two words for a quick comparison, and whether its value is a 4-byte ordinal, a
/// string or a node's caption.
struct TReadPlan {
  struct TStep {
    host::PPropInfo Prop;
    uint64_t Head = 0;     // the first 8 bytes of the name record
    uint64_t Tail = 0;     // the 8 bytes that end it
    uint8_t Size = 0;      // of the name record, 8 to 16 bytes, of an always stored property; or 0
    bool Long = false;     // a 4-byte ordinal
    bool Text = false;     // a short or long string
    bool Caption = false;  // written by the node's own caption setter
  };
  host::TClass Class = nullptr;
  std::vector<TStep> Steps;
};

/// Parses the tree stream from `Size` bytes at `Data`. Every read beyond the end of the
/// current frame raises `host::EReadError` (SReadError).
class TObjectReader {
 public:
  /// `Origin`: the position of `Data[0]` in the caller's stream, for the errors that say where.
  TObjectReader(const uint8_t* Data, std::size_t Size, int64_t Origin = 0) noexcept
      : FData(Data), FLimit(Size), FOrigin(Origin) {}

  std::size_t Position() const noexcept { return FPos; }
  /// Keep unknown records and read unregistered children as generic nodes (TReadOptions).
  void SetKeepUnknown(bool Keep) noexcept { FKeep = Keep; }

  /// A framed object into the existing `Object`; a body length of 0 or less reads nothing
  /// more.
  void ReadObject(host::TPersistent* Object);
  /// The body of a framed object: `Object`'s properties by the sorted merge, then its list
  /// body; the cursor ends at `BodyEnd` whatever the body held.
  void ReadBody(host::TPersistent* Object, std::size_t BodyEnd);
  /// The value step (with name and end offset unless `OldMethod`).
  void ReadProperty(host::TPersistent* Object, host::PPropInfo Prop, bool OldMethod);
  void ReadCollection(host::TCollection* Collection);
  void ReadStrings(host::TStrings* Strings);
  void ReadTreeCollection(TTreeCollection* Node);
  /// The skip step: name, end offset, and on to that offset, which must lie beyond the
  /// record's header and within the frame (else `ETreeCollectionError`).
  void SkipProperty(int64_t BodyStart);
  /// As the skip step, keeping the record with `Object` when it is a tree node.
  void KeepProperty(host::TPersistent* Object, int64_t BodyStart);

  /// A string value as a view of the bytes (valid as long as they are).
  std::string_view ReadStringView() {
    if (FLimit - FPos >= 2 && FData[FPos] == host::vaString &&
        FData[FPos + 1] <= FLimit - FPos - 2) {
      const std::string_view s(reinterpret_cast<const char*>(FData + FPos + 2), FData[FPos + 1]);
      FPos += 2 + s.size();
      return s;
    }
    return ReadOtherStringView();
  }
  int32_t ReadInt32() {
    Need(4);
    const uint8_t* at = FData + FPos;
    FPos += 4;
    return static_cast<int32_t>(host::LoadLE32(at));
  }
  uint8_t ReadByte() {
    Need(1);
    return FData[FPos++];
  }

 private:
  struct TFrame {
    TTreeCollection* Node;
    int32_t Remaining;
    std::size_t End;
  };
  static constexpr std::size_t kMergeDone = static_cast<std::size_t>(-1);
  struct TProbe {
    std::string_view Name;  // empty when the next bytes hold no name
    bool WholeRecord;       // a name, then an end offset beyond it and within the frame
  };

  void Need(std::size_t Count) const {
    if (Count > FLimit - FPos) RaiseTooShort();
  }
  [[noreturn]] static void RaiseTooShort();
  /// `ReadStringView` for every form but a whole short string.
  std::string_view ReadOtherStringView();
  TProbe ProbeName(int64_t BodyStart) const;
  /// True when the next bytes are the name record of `Step`'s property and an end offset
  /// follows; false also when the step has no quick comparison.
  bool AtRecordOf(const TReadPlan::TStep& Step) const noexcept;
  bool ReadInPlace(host::TPersistent* Object, const TReadPlan::TStep& Step, int64_t BodyStart,
                   bool& SawName);
  const TReadPlan& PlanOf(host::TClass Class) {
    return FLastPlan != nullptr && FLastPlan->Class == Class ? *FLastPlan : FindPlan(Class);
  }
  const TReadPlan& FindPlan(host::TClass Class);
  void MergeProperties(host::TPersistent* Object, const TReadPlan& Plan, int64_t BodyStart);
  /// The records of the plan's properties that stand in their places, read in one pass;
  /// returns how many, or `kMergeDone` when the list body begins at the cursor.
  std::size_t ReadRecordsInPlace(host::TPersistent* Object, const TReadPlan& Plan,
                                 int64_t BodyStart, bool& SawName);
  /// The merge from the plan's step `First` on, and the records past the class's last property.
  void MergeFrom(host::TPersistent* Object, const TReadPlan& Plan, int64_t BodyStart,
                 std::size_t First, bool SawName);
  /// The properties of a node just made, whose body begins at the cursor.
  void ReadChildProperties(TTreeCollection* Child, const TReadPlan& Plan);
  void ReadValue(host::TPersistent* Object, host::PPropInfo Prop);
  void ReadSet(host::TPersistent* Object, host::PPropInfo Prop);
  void ReadObjectValue(host::TPersistent* Object, host::PPropInfo Prop);
  void ReadChildren(TTreeCollection* Node);
  /// True, with the cursor past it, when the class name at the cursor is the last child's as
  /// a short string of 8 to 16 bytes, known by one comparison of two words.
  bool SkipLastClassName() noexcept;
  /// Finds and remembers the class `ClassName` names, unless it is the last child's.
  void RememberClass(TTreeCollection* Parent, std::string_view ClassName);
  /// A child of the class named at the cursor, made as `Add` makes it, with an empty caption.
  TTreeCollection* AddChild(TTreeCollection* Parent);
  /// The errors that say where: a record of `Object` at `At` (`Prop` nil: past its last
  /// property), and a class name that names no node class.
  [[noreturn]] void RaisePropertyError(host::TPersistent* Object, host::PPropInfo Prop,
                                       std::size_t At) const;
  [[noreturn]] void RaiseClassNotFound(TTreeCollection* Parent, std::string_view ClassName) const;
  std::size_t EnterFrame(int32_t Length);

  const uint8_t* FData;
  std::size_t FPos = 0;
  std::size_t FLimit;
  std::vector<std::unique_ptr<TReadPlan>> FPlans;
  const TReadPlan* FLastPlan = nullptr;
  std::string FLastClassName;
  host::TClass FLastClass = nullptr;
  bool FLastGeneric = false;  // the last class is the stand-in for unregistered ones
  // The last class name as a short string, in its first and last 8 bytes when it takes 8 to
  // 16 bytes; otherwise a size of 0.
  std::size_t FLastClassRecordSize = 0;
  uint64_t FLastClassHead = 0;
  uint64_t FLastClassTail = 0;
  int FNesting = 0;
  int64_t FOrigin;
  bool FKeep = false;
};

}  // namespace Treecoll::detail
