//===- tests/stream/PropertyStreamTest.cpp - Property records, value forms and the merge -===//
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StreamTestSupport.h"
#include "support/ExpectThrowMsg.h"

namespace forms {

// Checks the property layer of the tree stream byte by byte. Small persistent classes publish
// properties of many kinds, and the tests compare what TTreeCollFiler writes with bytes spelled
// out by hand, then read such bytes back. A property record is a short string name, a 4-byte end
// offset counted from the start of the enclosing body, and the value. An object is a 4-byte body
// length followed by its records; a tree node's body goes on with its child count and children.
// The later tests feed hand-made bodies to nodes, to see how records are matched to properties by
// name and how damaged ones fail.
enum TColorKind : uint8_t { ckRed, ckGreen, ckBlue };
QUORVEL_ENUM(TColorKind, ckRed, ckGreen, ckBlue)
enum TStyle : uint8_t { fsBold, fsItalic, fsUnderline };
// The set form stores its members by these names, as strings, so renaming a member makes old
// streams lose it on reading. A plain enum value such as ckBlue is stored as its ordinal instead,
// one byte 02.
QUORVEL_ENUM(TStyle, fsBold, fsItalic, fsUnderline)

class TPart : public host::TPersistent {
  QUORVEL_CLASS(TPart, host::TPersistent)
 public:
  TPart() = default;
  int32_t FSize = 0;
  static void Published(host::TPublisher<TPart>& p) { p.Property("Size", &TPart::FSize); }
};

class TPartItem : public host::TCollectionItem {
  QUORVEL_CLASS(TPartItem, host::TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  int8_t FTag = 0;
  static void Published(host::TPublisher<TPartItem>& p) { p.Property("Tag", &TPartItem::FTag); }
};

// One property per value form, and the kinds the stream has no form for.
class TForms : public host::TPersistent {
  QUORVEL_CLASS(TForms, host::TPersistent)
 public:
  TForms() = default;
  bool FFlag = false;
  int32_t FCount = 0;
  int16_t FSmall = 0;
  uint8_t FByte = 0;
  int8_t FSign = 0;
  char FLetter = 0;
  TColorKind FColor = ckRed;
  // Written in the 10-byte extended format, not as the 8 bytes of a double: -2.5 is -1.25 * 2^1,
  // which gives mantissa A0 00.. and sign with exponent C000, low byte first.
  double FRatio = 0;
  host::TShortString FShort;
  std::string FText;
  host::TSet<TStyle> FStyles;
  // The three pointers below are not owned here. They stay null until TOwned::Attach points them
  // at live objects, and reading an object value needs such a target to read into.
  TPart* FPart = nullptr;
  host::TCollection* FItems = nullptr;
  host::TStrings* FLines = nullptr;
  host::TMethod<void()> FOnEvent;
  char16_t FWide = 0;
  std::u16string FWideText;
  host::TVariant FAny;

  static void Published(host::TPublisher<TForms>& p) {
    p.Property("Flag", &TForms::FFlag);
    p.Property("Count", &TForms::FCount);
    p.Property("Small", &TForms::FSmall);
    p.Property("Byte", &TForms::FByte);
    p.Property("Sign", &TForms::FSign);
    p.Property("Letter", &TForms::FLetter);
    p.Property("Color", &TForms::FColor);
    p.Property("Ratio", &TForms::FRatio);
    p.Property("Short", &TForms::FShort);
    p.Property("Text", &TForms::FText);
    p.Property("Styles", &TForms::FStyles);
    p.Property("Part", &TForms::FPart);
    p.Property("Items", &TForms::FItems);
    p.Property("Lines", &TForms::FLines);
    // Stored(false) keeps the last four kinds out when a whole object is written. A direct call of
    // the value step still reaches them, which is how their refusal is tested.
    p.Property("OnEvent", &TForms::FOnEvent).Stored(false);
    p.Property("Wide", &TForms::FWide).Stored(false);
    p.Property("WideText", &TForms::FWideText).Stored(false);
    p.Property("Any", &TForms::FAny).Stored(false);
  }
};

// Two versions of one node class: the second adds Beta between and Zeta after the others.
class TSchemaV1 : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TSchemaV1, Treecoll::TTreeCollection)
 public:
  using TTreeCollection::TTreeCollection;
  int32_t FAlpha = 0, FGamma = 0;
  static void Published(host::TPublisher<TSchemaV1>& p) {
    p.Property("Alpha", &TSchemaV1::FAlpha);
    p.Property("Gamma", &TSchemaV1::FGamma);
  }
};
class TSchemaV2 : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TSchemaV2, Treecoll::TTreeCollection)
 public:
  using TTreeCollection::TTreeCollection;
  int32_t FAlpha = 0, FBeta = 0, FGamma = 0, FZeta = 0;
  static void Published(host::TPublisher<TSchemaV2>& p) {
    p.Property("Alpha", &TSchemaV2::FAlpha);
    p.Property("Beta", &TSchemaV2::FBeta);
    p.Property("Gamma", &TSchemaV2::FGamma);
    p.Property("Zeta", &TSchemaV2::FZeta);
  }
};

// A node with a stored event: the stream has no form for it.
class TEventNode : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TEventNode, Treecoll::TTreeCollection)
 public:
  using TTreeCollection::TTreeCollection;
  host::TMethod<void()> FOnEvent;
  static void Published(host::TPublisher<TEventNode>& p) {
    // Left stored, unlike the event of TForms, so writing a whole node reaches it and fails.
    p.Property("OnEvent", &TEventNode::FOnEvent);
  }
};

// Holds itself: nesting objects by property never ends.
class TLoop : public host::TPersistent {
  QUORVEL_CLASS(TLoop, host::TPersistent)
 public:
  TLoop() = default;
  // Non-null at each level, so both writing and reading can descend without end unless the filer
  // stops them.
  TLoop* FNext = this;
  static void Published(host::TPublisher<TLoop>& p) { p.Property("Next", &TLoop::FNext); }
};

// A stored property without writer is left out of the stream on both sides.
class TReadOnly : public host::TPersistent {
  QUORVEL_CLASS(TReadOnly, host::TPersistent)
 public:
  TReadOnly() = default;
  int32_t FValue = 7;
  int32_t GetTotal() const { return FValue * 2; }
  static void Published(host::TPublisher<TReadOnly>& p) {
    // A getter without a setter: the value could be written but never read back.
    p.Property("Total", &TReadOnly::GetTotal);
    p.Property("Value", &TReadOnly::FValue);
  }
};

}  // namespace forms

namespace {

using namespace streamtest;
using namespace forms;
using Treecoll::TTreeCollFiler;

// The result goes into the filer unchecked, so Name must be a property that the object's class
// publishes.
host::PPropInfo Prop(host::TObject* Object, std::string_view Name) {
  return host::GetPropInfo(Object, Name);
}

// The end offset and value bytes that the value step writes for `Name`, at position 0.
Bytes ValueRecord(TForms& Object, std::string_view Name) {
  host::TMemoryStream stream;
  TTreeCollFiler filer(&stream);
  // With false the step puts the end offset before the value; with true the old method is used,
  // which has the bare value alone.
  bool old = false;
  filer.WriteProperty(&Object, Prop(&Object, Name), old);
  return Contents(stream);
}

// Holds by value the objects a TForms only points to, so it has to stay alive as long as the
// attached form is used.
struct TOwned {
  TPart Part;
  // Constructed with the item class, so Add creates a TPartItem and the cast in the "Items" row is
  // valid.
  host::TCollection Items{TPartItem::StaticClass()};
  host::TStringList Lines;
  void Attach(TForms& F) {
    F.FPart = &Part;
    F.FItems = &Items;
    F.FLines = &Lines;
  }
};

// Each row sets one property and gives its expected value bytes without the end offset. The offset
// is added in the loop, because the same bytes also serve as input for the old method, which has
// none. Nested bodies carry their own lengths: in the "Part" row, "Size" takes 6 bytes, its end
// offset 4 and the value 4, so both the body length and the end offset are 14.
TEST(PropertyStream, EveryValueFormBothWays) {
  struct TRow {
    const char* Prop;
    std::function<void(TForms&, TOwned&)> Set;
    Bytes Value;
  };
  const TRow rows[] = {
      {"Flag", [](TForms& f, TOwned&) { f.FFlag = true; }, Hex("01")},
      {"Count", [](TForms& f, TOwned&) { f.FCount = -1; }, Hex("FF FF FF FF")},
      {"Small", [](TForms& f, TOwned&) { f.FSmall = -2; }, Hex("FE FF")},
      {"Byte", [](TForms& f, TOwned&) { f.FByte = 200; }, Hex("C8")},
      {"Sign", [](TForms& f, TOwned&) { f.FSign = -1; }, Hex("FF")},
      {"Letter", [](TForms& f, TOwned&) { f.FLetter = 'A'; }, Hex("41")},
      {"Color", [](TForms& f, TOwned&) { f.FColor = ckBlue; }, Hex("02")},
      {"Ratio", [](TForms& f, TOwned&) { f.FRatio = -2.5; }, Hex("00 00 00 00 00 00 00 A0 00 C0")},
      {"Short", [](TForms& f, TOwned&) { f.FShort = "A"; }, Hex("06 01 41")},
      {"Text", [](TForms& f, TOwned&) { f.FText = std::string(256, 'z'); },
       Concat({Hex("0C 00 01 00 00"), Bytes(256, 'z')})},
      {"Text", [](TForms& f, TOwned&) { f.FText.clear(); }, Hex("00")},
      {"Styles",
       [](TForms& f, TOwned&) {
         f.FStyles = {fsBold, fsUnderline};
       },
       Concat({Hex("0B"), Str("fsBold"), Str("fsUnderline"), Hex("00")})},
      {"Styles", [](TForms& f, TOwned&) { f.FStyles = {}; }, Hex("0B 00")},
      {"Part", [](TForms& f, TOwned&) { f.FPart = nullptr; }, Hex("0D")},
      {"Part", [](TForms& f, TOwned& o) { o.Attach(f), o.Part.FSize = 3; },
       Concat({Hex("09"), Int32(14), Str("Size"), Int32(14), Int32(3)})},
      {"Items",
       [](TForms& f, TOwned& o) {
         o.Attach(f);
         static_cast<TPartItem*>(o.Items.Add())->FTag = 5;
       },
       Concat({Hex("0E"), Int32(1), Int32(10), Str("Tag"), Int32(10), Hex("05")})},
      {"Lines",
       [](TForms& f, TOwned& o) {
         o.Attach(f);
         o.Lines.AddObject("a", &o.Part);  // attached objects are not stored
         o.Lines.Add("");
       },
       Concat({Hex("09"), Int32(8), Int32(2), Str("a"), Hex("00")})},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Prop);
    TForms source;
    TOwned sourceOwned;
    row.Set(source, sourceOwned);
    const Bytes record = ValueRecord(source, row.Prop);
    // The record starts at position 0, so its end offset is the 4 bytes of the offset itself plus
    // the value: 5 for "Flag", 265 for the 256-character text with its 5-byte head.
    EXPECT_EQ(record, Concat({Int32(static_cast<int32_t>(4 + row.Value.size())), row.Value}));

    // The value alone, read by the old method into a fresh object, writes the same bytes.
    TForms target;
    TOwned targetOwned;
    targetOwned.Attach(target);
    // A leftover line shows whether reading replaces the list: if it were kept, the record written
    // again would have one line too many.
    targetOwned.Lines.Add("old line");
    if (row.Value == Hex("0D")) target.FPart = &targetOwned.Part;
    host::TMemoryStream stream;
    Fill(stream, row.Value);
    TTreeCollFiler filer(&stream);
    bool old = true;
    filer.ReadProperty(&target, Prop(&target, row.Prop), old);
    // The whole value must be consumed, or the next value in a real body would be read from the
    // wrong place.
    EXPECT_TRUE(filer.Eof());
    if (row.Value == Hex("0D")) {
      // Attach had set the pointer, so null here shows that the nil tag was really assigned.
      EXPECT_EQ(target.FPart, nullptr);
    }
    EXPECT_EQ(ValueRecord(target, row.Prop), record);
  }
}

TEST(PropertyStream, KindsWithoutValueFormAreRefused) {
  TForms object;
  for (const char* name : {"OnEvent", "Wide", "WideText", "Any"}) {
    SCOPED_TRACE(name);
    // The message ends with the name of the property's type, not of the property, so it is taken
    // from the property info.
    const std::string expected =
        "Unknown property type - " + std::string(Prop(&object, name)->PropType->Name);
    EXPECT_THROW_MSG(ValueRecord(object, name), host::Exception, expected);
  }
  // Inside a whole object the failure becomes the property error, and the caller's stream
  // receives nothing.
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TEventNode::StaticClass());
  Treecoll::TTreeCollection root(nullptr);
  // The child is created by class name, which is why TEventNode has to be registered before this.
  root.Add("", "TEventNode");
  host::TMemoryStream stream;
  Fill(stream, Hex("AA BB CC"));
  // A position in the middle, so that a partial write would show up both in the old bytes and in
  // the position.
  stream.SetPosition(1);
  EXPECT_THROW_MSG(Treecoll::WriteCollectionToStream(&root, &stream),
                   Treecoll::ETreeCollectionError, "Invalid property value");
  EXPECT_EQ(Contents(stream), Hex("AA BB CC"));
  EXPECT_EQ(stream.GetPosition(), 1);
}

TEST(PropertyStream, SetReadingDropsUnknownMembersAndRefusesWrongTags) {
  TForms object;
  host::TMemoryStream stream;
  TTreeCollFiler filer(&stream);
  bool old = true;
  Fill(stream, Concat({Hex("0B"), Str("fsBold"), Str("fsNope"), Str("fsUnderline"), Hex("00")}));
  filer.ReadProperty(&object, Prop(&object, "Styles"), old);
  EXPECT_EQ(object.FStyles, (host::TSet<TStyle>{fsBold, fsUnderline}));
  // A wrong tag: the names up to the end mark are dropped, then the read fails.
  Fill(stream, Concat({Hex("07"), Str("fsBold"), Hex("00 FF")}));
  EXPECT_THROW_MSG(filer.ReadProperty(&object, Prop(&object, "Styles"), old), host::EReadError,
                   "Invalid property value");
  // One tag byte, 8 bytes of "fsBold" and the end mark make 10; the FF behind them stays unread.
  EXPECT_EQ(stream.GetPosition(), 10);
  // An object value for a property that holds nil, and a tag that is no class value.
  for (const Bytes& bad : {Concat({Hex("09"), Int32(0)}), Hex("0C")}) {
    Fill(stream, bad);
    EXPECT_THROW(filer.ReadProperty(&object, Prop(&object, "Part"), old), host::EReadError);
  }
}

TEST(PropertyStream, ObjectsWithoutPropertiesOrListAreFourZeroBytes) {
  TForms::StaticClass();
  host::TPersistent empty;
  host::TMemoryStream stream;
  TTreeCollFiler filer(&stream);
  filer.WriteObject(&empty);
  EXPECT_EQ(Contents(stream), Hex("00 00 00 00"));
  stream.SetPosition(0);
  // A body length of zero ends the object at once, so reading takes just those 4 bytes.
  filer.ReadObject(&empty);
  EXPECT_TRUE(filer.Eof());
}

TEST(PropertyStream, StoredPropertyWithoutWriterIsLeftOutBothWays) {
  TReadOnly source;
  source.FValue = 4;
  host::TMemoryStream stream;
  TTreeCollFiler filer(&stream);
  filer.WriteObject(&source);
  // Only "Value" appears: 7 bytes of name, 4 of end offset and 4 of value make 15, which is both
  // its end offset and the body length. "Total" would have been 8.
  EXPECT_EQ(Contents(stream), Concat({Int32(15), Str("Value"), Int32(15), Int32(4)}));
  // A record of it (from elsewhere) is stepped over.
  Fill(stream,
       Concat({Int32(30), Str("Total"), Int32(15), Int32(99), Str("Value"), Int32(30), Int32(5)}));
  TReadOnly target;
  filer.ReadObject(&target);
  EXPECT_EQ(target.FValue, 5);
}

TEST(PropertyStream, ObjectNestingIsLimited) {
  TLoop loop;
  host::TMemoryStream stream;
  // The object refers to itself, so without a depth limit this call would recurse until the stack
  // ran out.
  EXPECT_THROW_MSG(TTreeCollFiler(&stream).WriteObject(&loop), Treecoll::ETreeCollectionError,
                   "Invalid property value");
  EXPECT_EQ(stream.GetSize(), 0);
  // A stream nesting deeper than any object can: each level an object value of "Next".
  Bytes nested = Int32(0);
  // Each pass wraps the bytes so far as the object value of one more "Next", so the empty object
  // made first ends up 300 levels deep.
  for (int i = 0; i < 300; ++i) {
    const Bytes body =
        Concat({Str("Next"), Int32(static_cast<int32_t>(9 + nested.size())), Hex("09"), nested});
    nested = Concat({Int32(static_cast<int32_t>(body.size())), body});
  }
  Fill(stream, nested);
  EXPECT_THROW_MSG(TTreeCollFiler(&stream).ReadObject(&loop), Treecoll::ETreeCollectionError,
                   "Invalid property value");
}

// Records of the merge: each body below is read into a fresh node of the class.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterNodeClasses();
    // The schema classes are registered next to the sample node, so that trees of either version
    // can name their children's classes.
    host::RegisterClasses({TSchemaV1::StaticClass(), TSchemaV2::StaticClass()});
  }
  // Builds a record with a 4-byte value. BodyOffset is where the record starts in its body, and
  // the end offset adds 2 bytes of string head, the name, 4 bytes of offset and 4 of value:
  // "Weight" at 0 ends at 16, and the next record must be given 16.
  static Bytes Record(const std::string& Name, int32_t Value, int32_t BodyOffset) {
    return Concat(
        {Str(Name), Int32(BodyOffset + static_cast<int32_t>(Name.size()) + 10), Int32(Value)});
  }
};

TEST_F(Merge, SchemaChangeBothWays) {
  TSchemaV2 v2(nullptr);
  v2.FAlpha = 1, v2.FBeta = 2, v2.FGamma = 3, v2.FZeta = 4;
  AddSample(&v2, "child", 9);
  TSchemaV1 v1(nullptr);
  Load(&v1, Save(&v2));  // Beta between known records, Zeta after the last, before the children
  EXPECT_EQ(v1.FAlpha, 1);
  EXPECT_EQ(v1.FGamma, 3);
  EXPECT_EQ(Outline(&v1), "TSchemaV1 \n  TSampleNode child 9\n");

  // New values, so that the second load can't pass on numbers left from the first.
  v1.FAlpha = 10, v1.FGamma = 30;
  TSchemaV2 back(nullptr);
  // Properties missing from the stream must keep what the object held before. The negative values
  // would reveal a reset to zero.
  back.FBeta = -2, back.FZeta = -4;
  Load(&back, Save(&v1));  // the stream lacks Beta (between) and Zeta (after its last record)
  EXPECT_EQ(back.FAlpha, 10);
  EXPECT_EQ(back.FBeta, -2);
  EXPECT_EQ(back.FGamma, 30);
  EXPECT_EQ(back.FZeta, -4);
  EXPECT_EQ(Outline(&back), "TSchemaV2 \n  TSampleNode child 9\n");
}

TEST_F(Merge, NamesCompareByteWiseAndCaseSensitively) {
  // "weight" sorts after "Weight" and is a different property: stepped over.
  const Bytes body = Concat({Record("Weight", 5, 0), Record("weight", 6, 16), Int32(0)});
  TSampleNode node(nullptr);
  Load(&node, Concat({Int32(static_cast<int32_t>(body.size())), body}));
  EXPECT_EQ(node.GetWeight(), 5);
}

TEST_F(Merge, OldMethodReadsBareValuesInNameOrder) {
  // The body begins with a long string tag, which can't be a record name, so it is read by the old
  // method: caption, weight, then the child count. A short caption would start with tag 6, just as
  // a name does.
  const Bytes body = Concat({Hex("0C 01 00 00 00"), Bytes{'X'}, Int32(5), Int32(0)});
  TSampleNode node(nullptr);
  Load(&node, Concat({Int32(static_cast<int32_t>(body.size())), body}));
  EXPECT_EQ(node.GetCaption(), "X");
  EXPECT_EQ(node.GetWeight(), 5);
}

TEST_F(Merge, ChildRecordsOutOfPlaceGoThroughTheMerge) {
  // The first child has records before and after its class's own, the second its own in their
  // places and one after them: the records the class lacks are stepped over in both.
  const Bytes odd = Concat({Record("Aaa", 7, 0), Str("Caption"), Int32(31), Str("cap"),
                            Record("Weight", 5, 31), Record("Zzz", 1, 47), Int32(0)});
  // Offsets count from the start of each child's own body, so they begin again here: the caption
  // record takes 9 + 4 + 3 bytes and ends at 16, the weight at 32.
  const Bytes plain = Concat({Str("Caption"), Int32(16), Str("x"), Record("Weight", 6, 16),
                              Record("Zzz", 1, 32), Int32(0)});
  // The root has no records of its own, so its body starts with the child count. Each child then
  // follows as class name, body length and body.
  const Bytes body =
      Concat({Int32(2), Str("TSampleNode"), Int32(static_cast<int32_t>(odd.size())), odd,
              Str("TSampleNode"), Int32(static_cast<int32_t>(plain.size())), plain});
  Treecoll::TTreeCollection root(nullptr);
  Load(&root, Concat({Int32(static_cast<int32_t>(body.size())), body}));
  EXPECT_EQ(Outline(&root), "TTreeCollection \n  TSampleNode cap 5\n  TSampleNode x 6\n");
}

TEST_F(Merge, DamagedEndOffsetsAreRejected) {
  struct TBad {
    const char* Why;
    int32_t EndOffset;
  };
  // The right end would be 13. Accepting 0 would read the same record for ever, 5 is where the
  // offset field itself begins, and 1000 lies past the 33 bytes of the body.
  for (const TBad& b : {TBad{"back to the start", 0}, TBad{"inside its own header", 5},
                        TBad{"beyond the body", 1000}}) {
    SCOPED_TRACE(b.Why);
    // "Aaa" sorts before Caption: the class lacks it, so it is stepped over by its offset.
    const Bytes body =
        Concat({Str("Aaa"), Int32(b.EndOffset), Int32(1), Record("Weight", 5, 13), Int32(0)});
    TSampleNode node(nullptr);
    EXPECT_THROW_MSG(Load(&node, Concat({Int32(static_cast<int32_t>(body.size())), body})),
                     Treecoll::ETreeCollectionError, "Invalid property value");
    EXPECT_TRUE(AllBatchesClosed(&node));
  }
}

TEST_F(Merge, FailedPropertyDeepInTheTreeClosesEveryBatch) {
  TSampleNode source(nullptr);
  BuildWorkedExample(source);
  Bytes bytes = Save(&source);
  bytes[110] = 0x0C;  // D's Caption name becomes a long string: the value step's name read fails
  TSampleNode target(nullptr);
  EXPECT_THROW_MSG(Load(&target, bytes), Treecoll::ETreeCollectionError, "Invalid property value");
  // The error passes up through D, A and the root, and each of them has to close its batch on the
  // way out.
  EXPECT_TRUE(AllBatchesClosed(&target));
}

TEST(FilerSteps, NameSkipAndCallbackShapes) {
  host::TMemoryStream stream;
  TTreeCollFiler filer(&stream);
  TSampleNode node(nullptr);
  const host::PPropInfo weight = Prop(&node, "Weight");
  EXPECT_EQ(filer.WritePropertyName(&node, weight), "Weight");
  EXPECT_EQ(Contents(stream), Str("Weight"));
  stream.SetPosition(0);
  EXPECT_EQ(filer.ReadPropertyName(&node, weight), "Weight");
  EXPECT_EQ(stream.GetPosition(), 0);  // a peek
  // The name takes 5 bytes, the offset 4 and the value 2, so the record ends at 11, in front of
  // the 01. SkipProperty needs no type for this; it goes by the offset alone.
  Fill(stream, Concat({Str("Old"), Int32(11), Hex("AA AA"), Hex("01")}));
  EXPECT_EQ(filer.ReadPropertyName(&node, weight), "Old");
  filer.SkipProperty();
  EXPECT_EQ(stream.GetPosition(), 11);
  Fill(stream, Hex("0C 02 00 00 00 41 42"));
  EXPECT_EQ(filer.ReadPropertyName(&node, weight), "");  // a long string is no name
  // An end offset of 2 points back into the 5-byte name, so following it would move the stream
  // backwards.
  Fill(stream, Concat({Str("Old"), Int32(2)}));
  EXPECT_THROW(filer.SkipProperty(), Treecoll::ETreeCollectionError);

  // The steps fit the callback types.
  Treecoll::TRWCallBack value = Treecoll::TRWCallBack::Bind<&TTreeCollFiler::WriteProperty>(&filer);
  Treecoll::TPCallback name =
      Treecoll::TPCallback::Bind<&TTreeCollFiler::WritePropertyName>(&filer);
  Treecoll::TSPCallBack skip = Treecoll::TSPCallBack::Bind<&TTreeCollFiler::SkipProperty>(&filer);
  stream.Clear();
  node.SetWeight(-1);
  bool old = false;
  // The name step has to run before the value step, since together they append one record: 8 bytes
  // of name, 4 of offset and 4 of value end at 16.
  EXPECT_EQ(name(&node, weight), "Weight");
  value(&node, weight, old);
  EXPECT_EQ(Contents(stream), Concat({Str("Weight"), Int32(16), Int32(-1)}));
  stream.SetPosition(0);
  skip();
  EXPECT_TRUE(filer.Eof());
}

TEST(FilerSteps, ListBodiesAlwaysEmptyCollectionsAndStringLists) {
  host::TMemoryStream stream;
  TTreeCollFiler filer(&stream);
  host::TCollection items(TPartItem::StaticClass());
  items.Add();
  host::TStringList lines;
  lines.Add("x");
  // A count below zero is taken as no entries, like zero.
  for (int32_t count : {0, -3}) {
    Fill(stream, Int32(count));
    filer.ReadCollection(&items);
    EXPECT_EQ(items.GetCount(), 0);
    Fill(stream, Int32(count));
    filer.ReadStrings(&lines);
    EXPECT_EQ(lines.GetCount(), 0);
  }
  // The attached object must not reach the stream; only the text is written, and the copy gets a
  // null object.
  lines.AddObject("kept", &lines);
  stream.Clear();
  filer.WriteStrings(&lines);
  EXPECT_EQ(Contents(stream), Concat({Int32(1), Str("kept")}));
  stream.SetPosition(0);
  host::TStringList copy;
  filer.ReadStrings(&copy);
  EXPECT_EQ(copy.Get(0), "kept");
  EXPECT_EQ(copy.GetObject(0), nullptr);
  // Reading must leave no update open on the list, or its change reports would stay held back.
  EXPECT_EQ(copy.UpdateCount(), 0);
}

}  // namespace
