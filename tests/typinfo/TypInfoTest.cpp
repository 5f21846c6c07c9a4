//===- tests/typinfo/TypInfoTest.cpp - Type information of published properties -===//
#include "host/TypInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/Classes.h"
#include "support/ExpectThrowMsg.h"

namespace kinds {

// The one-byte underlying type is why the property is later expected to have ordinal type
// `otUByte`.
enum class TColorKind : uint8_t { ckRed, ckGreen, ckBlue };
// Supplies the names that the type information reports, with ordinals 0 to 2.
QUORVEL_ENUM(TColorKind, ckRed, ckGreen, ckBlue)

enum TStyle { fsBold, fsItalic, fsUnderline };
// In a set each member takes the bit of its ordinal: `fsBold` is 1, `fsItalic` 2 and `fsUnderline`
// 4.
QUORVEL_ENUM(TStyle, fsBold, fsItalic, fsUnderline)

using TStyles = host::TSet<TStyle>;
using TNotify = host::TMethod<void(host::TObject*)>;

// The value type of the object property. It publishes nothing, so it also serves as the class with
// an empty property list and as an instance that the properties of `TEveryKind` must refuse.
class TPart : public host::TPersistent {
  QUORVEL_CLASS(TPart, host::TPersistent)
 public:
  TPart() = default;
};

// One published property of every type kind, read and written in the different ways a class
// can declare them.
class TEveryKind : public host::TPersistent {
  QUORVEL_CLASS(TEveryKind, host::TPersistent)

 public:
  TEveryKind() = default;

  // The fields are public so that the tests can compare what is stored with what the accessors
  // return.
  int8_t FSByte = 0;
  uint8_t FUByte = 0;
  int16_t FSWord = 0;
  uint16_t FUWord = 0;
  int32_t FSLong = 0;
  uint32_t FULong = 0;
  char FChar = 0;
  TColorKind FColor = TColorKind::ckRed;
  bool FFlag = false;
  float FSingle = 0;
  double FDouble = 0;
  long double FExtended = 0;
  host::TShortString FShort;
  TStyles FStyles;
  // A plain pointer without ownership: the class never deletes it, and the test sets it to a local
  // object.
  TPart* FPart = nullptr;
  TNotify FOnChange;
  char16_t FWide = 0;
  std::string FLong;
  std::u16string FWideStr;
  host::TVariant FVariant;
  bool FStoreExtended = true;

  std::string GetLong() const { return FLong; }
  // The added "!" proves that a write went through the setter: storing "abc" must read back as
  // "abc!".
  void SetLong(const std::string& Value) { FLong = Value + "!"; }
  // Derived from `FSLong` and published without a setter, which makes the property read-only.
  int32_t GetTotal() const { return FSLong + 1; }
  bool IsExtendedStored() const { return FStoreExtended; }

  // The order matters: tests expect `SByte` first, `SLong` at index 4 and `Total` last, and count
  // 21 entries. Adding or moving a property means updating those numbers, including the 22
  // expected of the derived class.
  static void Published(host::TPublisher<TEveryKind>& p) {
    p.Property("SByte", &TEveryKind::FSByte);
    p.Property("UByte", &TEveryKind::FUByte);
    p.Property("SWord", &TEveryKind::FSWord);
    p.Property("UWord", &TEveryKind::FUWord);
    p.Property("SLong", &TEveryKind::FSLong);
    p.Property("ULong", &TEveryKind::FULong);
    p.Property("Char", &TEveryKind::FChar);
    p.Property("Color", &TEveryKind::FColor);
    p.Property("Flag", &TEveryKind::FFlag);
    p.Property("Single", &TEveryKind::FSingle);
    p.Property("Double", &TEveryKind::FDouble);
    // Whether this value is stored is asked of the object through a member function; `WideStr`
    // below has a fixed answer instead.
    p.Property("Extended", &TEveryKind::FExtended).Stored(&TEveryKind::IsExtendedStored);
    p.Property("Short", &TEveryKind::FShort);
    p.Property("Styles", &TEveryKind::FStyles);
    p.Property("Part", &TEveryKind::FPart);
    p.Property("OnChange", &TEveryKind::FOnChange);
    p.Property("Wide", &TEveryKind::FWide);
    p.Property("Long", &TEveryKind::GetLong, &TEveryKind::SetLong);
    p.Property("WideStr", &TEveryKind::FWideStr).Stored(false);
    p.Property("Variant", &TEveryKind::FVariant);
    p.Property("Total", &TEveryKind::GetTotal);
  }
};

// Redeclares an inherited property and adds one that sorts first.
class TRedeclared : public TEveryKind {
  QUORVEL_CLASS(TRedeclared, TEveryKind)
 public:
  TRedeclared() = default;
  // Backs both properties below, so a write through the redeclared `SLong` lands here and leaves
  // the inherited `FSLong` alone.
  int32_t FOther = 0;
  static void Published(host::TPublisher<TRedeclared>& p) {
    p.Property("SLong", &TRedeclared::FOther);
    p.Property("Aardvark", &TRedeclared::FOther).Stored(false);
  }
};

// Inherits every property without declaring any.
class TPlainDerived : public TEveryKind {
  QUORVEL_CLASS(TPlainDerived, TEveryKind)
 public:
  TPlainDerived() = default;
};

}  // namespace kinds

namespace {

using namespace host;
using namespace kinds;

// Keeps the order of the list, since the tests check order as well as content.
std::vector<std::string> Names(std::span<const PPropInfo> Props) {
  std::vector<std::string> names;
  for (PPropInfo p : Props) names.push_back(p->Name);
  return names;
}

PTypeInfo Info() {
  return ClassInfo(TEveryKind::StaticClass());
}

// Looks only in `TEveryKind`. A missing name is reported but does not stop the test, and null is
// returned, so a caller that reads the result must check it first or rely on the name being there.
PPropInfo Prop(std::string_view Name) {
  PPropInfo p = GetPropInfo(Info(), Name);
  EXPECT_NE(p, nullptr) << Name;
  return p;
}

TEST(TypInfo, KindsAndOrdinalTypesFollowTheCppTypes) {
  struct TRow {
    const char* Prop;
    TTypeKind Kind;
    const char* TypeName;
    int OrdType;  // -1 where the kind has none
  };
  // The C++ type alone decides the kind: `char` and `uint8_t` are both unsigned bytes here, yet
  // one is a character and the other an integer, and `bool` counts as an enumeration. The set has
  // three members, which fit in one byte.
  const TRow rows[] = {
      {"SByte", tkInteger, "ShortInt", otSByte},   {"UByte", tkInteger, "Byte", otUByte},
      {"SWord", tkInteger, "SmallInt", otSWord},   {"UWord", tkInteger, "Word", otUWord},
      {"SLong", tkInteger, "Integer", otSLong},    {"ULong", tkInteger, "Cardinal", otULong},
      {"Char", tkChar, "Char", otUByte},           {"Color", tkEnumeration, "TColorKind", otUByte},
      {"Flag", tkEnumeration, "Boolean", otUByte}, {"Single", tkFloat, "Single", -1},
      {"Extended", tkFloat, "Extended", -1},       {"Short", tkString, "ShortString", -1},
      {"Styles", tkSet, "set of TStyle", otUByte}, {"Part", tkClass, "TPart", -1},
      {"OnChange", tkMethod, "TMethod", -1},       {"Wide", tkWChar, "WideChar", otUWord},
      {"Long", tkLString, "AnsiString", -1},       {"WideStr", tkWString, "WideString", -1},
      {"Variant", tkVariant, "Variant", -1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Prop);
    PPropInfo p = Prop(row.Prop);
    // Leaves the test before the null pointer would be read.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PropType->Kind, row.Kind);
    EXPECT_EQ(p->PropType->Name, row.TypeName);
    if (row.OrdType >= 0) {
      EXPECT_EQ(GetTypeData(p->PropType)->OrdType, row.OrdType);
    }
  }
  // All three share the kind `tkFloat`; only `FloatType` in the type data tells them apart.
  EXPECT_EQ(GetTypeData(Prop("Single")->PropType)->FloatType, ftSingle);
  EXPECT_EQ(GetTypeData(Prop("Double")->PropType)->FloatType, ftDouble);
  EXPECT_EQ(GetTypeData(Prop("Extended")->PropType)->FloatType, ftExtended);
  EXPECT_EQ(GetTypeData(Prop("Short")->PropType)->MaxLength, 255);
  EXPECT_EQ(GetTypeData(Prop("Part")->PropType)->ClassType, TPart::StaticClass());
  // Comparing pointers is enough because a type has a single record: the set refers to the same
  // one that `TypeInfoOf` returns.
  EXPECT_EQ(GetTypeData(Prop("Styles")->PropType)->CompType, TypeInfoOf<TStyle>());
}

TEST(TypInfo, EnumerationNamesAndValues) {
  PTypeInfo color = TypeInfoOf<TColorKind>();
  // The highest ordinal, not the count: three names give 2, so 3 and -1 lie outside and have no
  // name.
  EXPECT_EQ(GetTypeData(color)->MaxValue, 2);
  EXPECT_EQ(GetEnumName(color, 1), "ckGreen");
  EXPECT_EQ(GetEnumName(color, 3), "");
  EXPECT_EQ(GetEnumName(color, -1), "");
  EXPECT_EQ(GetEnumValue(color, "ckBlue"), 2);
  // Names must match in case, and -1 stands for not found, for the empty name as well.
  EXPECT_EQ(GetEnumValue(color, "ckblue"), -1);
  EXPECT_EQ(GetEnumValue(color, ""), -1);
  PTypeInfo boolean = TypeInfoOf<bool>();
  EXPECT_EQ(GetEnumName(boolean, 0), "False");
  EXPECT_EQ(GetEnumName(boolean, 1), "True");
  EXPECT_EQ(GetEnumValue(boolean, "True"), 1);
  EXPECT_EQ(GetEnumName(TypeInfoOf<TTypeKind>(), tkVariant), "tkVariant");
}

TEST(TypInfo, ListsAreSortedByteWiseOrInDeclarationOrder) {
  EXPECT_EQ(GetTypeData(Info())->PropCount, 21);
  const std::vector<std::string> sorted = Names(GetPropList(Info()));
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));  // std::string compares bytes
  // "Char" comes before "Color" because they first differ at the second letter, where h sorts
  // before o.
  EXPECT_EQ(sorted.front(), "Char");
  const std::vector<std::string> declared = Names(GetPropInfos(Info()));
  EXPECT_EQ(declared.front(), "SByte");
  EXPECT_EQ(declared.back(), "Total");

  // The calls that fill a buffer are not told its size, so it must have room for every property
  // they can write.
  std::vector<PPropInfo> buffer(21);
  // Eight is the seven integers (`SByte`, `UByte`, `SWord`, `UWord`, `SLong`, `ULong`, `Total`)
  // plus the set `Styles`. The filtered list is sorted too, which puts `SByte` first.
  EXPECT_EQ(GetPropList(Info(), TTypeKinds{tkInteger, tkSet}, buffer.data()), 8);
  EXPECT_EQ(buffer[0]->Name, "SByte");
  // With a null buffer the call only counts.
  EXPECT_EQ(GetPropList(Info(), tkAny, nullptr), 21);
  // This overload fills the buffer in declaration order, so `UByte` is second; in the sorted list
  // above that place belonged to another name.
  GetPropInfos(Info(), buffer.data());
  EXPECT_EQ(buffer[1]->Name, "UByte");

  // A type that is no class, or no type at all, has an empty list rather than an error.
  EXPECT_TRUE(GetPropList(TypeInfoOf<int32_t>()).empty());
  EXPECT_TRUE(GetPropList(nullptr).empty());
  EXPECT_EQ(GetTypeData(ClassInfo(TPart::StaticClass()))->PropCount, 0);
}

TEST(TypInfo, InheritedFirstAndRedeclaredOnce) {
  PTypeInfo info = ClassInfo(TRedeclared::StaticClass());
  const std::vector<std::string> declared = Names(GetPropInfos(info));
  // Inherited 21 plus `Aardvark`; the redeclared `SLong` replaces its entry and adds none.
  // Stopping here on a mismatch protects the index below.
  ASSERT_EQ(declared.size(), 22u);
  EXPECT_EQ(std::count(declared.begin(), declared.end(), "SLong"), 1);
  EXPECT_EQ(declared[4], "SLong");  // keeps its inherited place
  EXPECT_EQ(declared.back(), "Aardvark");
  EXPECT_EQ(Names(GetPropList(info)).front(), "Aardvark");
  // `Owner` names the class whose declaration is in force. The base class keeps its own entry, so
  // redeclaring does not change how its objects are accessed.
  EXPECT_EQ(GetPropInfo(info, "SLong")->Owner, TRedeclared::StaticClass());
  EXPECT_EQ(GetPropInfo(Info(), "SLong")->Owner, TEveryKind::StaticClass());

  // A derived class without declarations lists exactly what it inherits.
  EXPECT_EQ(GetPropInfos(ClassInfo(TPlainDerived::StaticClass())).data()[0],
            GetPropInfos(Info()).data()[0]);
  TRedeclared object;
  // The same name reaches another field depending on which class's entry is used.
  SetOrdProp(&object, GetPropInfo(info, "SLong"), 7);
  EXPECT_EQ(object.FOther, 7);
  EXPECT_EQ(object.FSLong, 0);
}

TEST(TypInfo, StoredSpecifiers) {
  TEveryKind object;
  // A property declared without `Stored` counts as stored.
  EXPECT_TRUE(IsStoredProp(&object, Prop("SByte")));
  EXPECT_FALSE(IsStoredProp(&object, Prop("WideStr")));
  EXPECT_TRUE(IsStoredProp(&object, Prop("Extended")));
  // The function is asked on each call, so changing the object changes the answer without touching
  // the type information.
  object.FStoreExtended = false;
  EXPECT_FALSE(IsStoredProp(&object, Prop("Extended")));
  EXPECT_FALSE(Prop("Total")->HasWriter());
  EXPECT_TRUE(Prop("Long")->HasWriter());
}

TEST(TypInfo, OrdinalAccessorsWidenNarrowAndRefuse) {
  TEveryKind o;
  SetOrdProp(&o, Prop("SByte"), 0x1FF);  // keeps the low byte
  // 0x1FF cut to eight bits is 0xFF, which a signed byte reads as -1.
  EXPECT_EQ(o.FSByte, -1);
  EXPECT_EQ(GetOrdProp(&o, Prop("SByte")), -1);
  SetOrdProp(&o, Prop("UWord"), -1);
  // The 16 bits of -1 are 65535, which fits the result and comes back positive. The same write to
  // `ULong` fills all 32 bits, and the signed result reads them as -1 again.
  EXPECT_EQ(GetOrdProp(&o, Prop("UWord")), 65535);
  SetOrdProp(&o, Prop("ULong"), -1);
  EXPECT_EQ(o.FULong, 0xFFFFFFFFu);
  EXPECT_EQ(GetOrdProp(&o, Prop("ULong")), -1);
  SetOrdProp(&o, Prop("Char"), 0xE9);
  EXPECT_EQ(o.FChar, '\xE9');
  // Characters widen without a sign, so 0xE9 comes back as 233 even where `char` is signed.
  EXPECT_EQ(GetOrdProp(&o, Prop("Char")), 0xE9);
  SetOrdProp(&o, Prop("Wide"), 0x20AC);
  EXPECT_EQ(o.FWide, u'\u20AC');
  SetOrdProp(&o, Prop("Color"), 2);
  EXPECT_EQ(o.FColor, TColorKind::ckBlue);
  SetOrdProp(&o, Prop("Flag"), 1);
  EXPECT_TRUE(o.FFlag);
  // 5 is 1 + 4, the bits of `fsBold` and `fsUnderline`.
  SetOrdProp(&o, Prop("Styles"), 5);
  EXPECT_EQ(o.FStyles, (TStyles{fsBold, fsUnderline}));
  EXPECT_EQ(GetOrdProp(&o, Prop("Styles")), 5);
  // `FSLong` is still 0 here, and the getter adds 1.
  EXPECT_EQ(GetOrdProp(&o, Prop("Total")), 1);

  // Enumerations are checked against their highest value instead of being cut to size as integers
  // are: 3 exceeds 2, and for a Boolean 2 exceeds 1. The refused write leaves the earlier `ckBlue`
  // in place.
  EXPECT_THROW_MSG(SetOrdProp(&o, Prop("Color"), 3), EPropertyConvertError,
                   "Invalid property value");
  EXPECT_THROW_MSG(SetOrdProp(&o, Prop("Flag"), 2), EPropertyConvertError,
                   "Invalid property value");
  EXPECT_EQ(o.FColor, TColorKind::ckBlue);
  EXPECT_THROW_MSG(SetOrdProp(&o, Prop("Total"), 1), EPropertyError, "Property is read-only");
  EXPECT_THROW_MSG(GetOrdProp(&o, Prop("Long")), EPropertyConvertError,
                   "Invalid property type: AnsiString");
  // The entry belongs to `TEveryKind`, so an object of an unrelated class must be refused, as null
  // is, before the field is read.
  TPart other;
  EXPECT_THROW_MSG(GetOrdProp(&other, Prop("SLong")), EPropertyError, "Invalid property value");
  EXPECT_THROW_MSG(GetOrdProp(nullptr, Prop("SLong")), EPropertyError, "Invalid property value");
}

TEST(TypInfo, FloatStringObjectVariantAndMethodAccessors) {
  TEveryKind o;
  // 1e300 is far above the largest `float`, about 3.4e38, so it becomes infinity without an
  // exception.
  SetFloatProp(&o, Prop("Single"), 1e300L);
  EXPECT_TRUE(std::isinf(o.FSingle));
  SetFloatProp(&o, Prop("Double"), -2.5L);
  EXPECT_EQ(GetFloatProp(&o, Prop("Double")), -2.5L);
  // The smallest positive `long double` must survive unchanged. Where that type is wider than
  // `double`, a detour through `double` would round it to zero.
  SetFloatProp(&o, Prop("Extended"), std::numeric_limits<long double>::denorm_min());
  EXPECT_EQ(o.FExtended, std::numeric_limits<long double>::denorm_min());

  SetStrProp(&o, Prop("Long"), "abc");
  EXPECT_EQ(GetStrProp(&o, Prop("Long")), "abc!");  // through the setter
  // Cut to the maximum length of 255 without an error.
  SetStrProp(&o, Prop("Short"), std::string(300, 'x'));
  EXPECT_EQ(GetStrProp(&o, Prop("Short")), std::string(255, 'x'));
  o.FWideStr = u"a\u00E9\u20AC";
  // U+00E9 fits in one byte and becomes 0xE9; U+20AC does not and becomes a question mark. The
  // wide accessors below keep it whole.
  EXPECT_EQ(GetStrProp(&o, Prop("WideStr")), "a\xE9?");
  SetWideStrProp(&o, Prop("WideStr"), u"\u20AC");
  EXPECT_EQ(GetWideStrProp(&o, Prop("WideStr")), u"\u20AC");

  TPart part;
  SetObjectProp(&o, Prop("Part"), &part);
  EXPECT_EQ(o.FPart, &part);
  EXPECT_EQ(GetObjectProp(&o, Prop("Part")), &part);
  // The last argument is the class the caller requires. The object held is a `TPart`, so the
  // answer is null rather than an exception.
  EXPECT_EQ(GetObjectProp(&o, Prop("Part"), TEveryKind::StaticClass()), nullptr);
  TEveryKind wrong;
  // Writing is stricter than reading: an object that is not a `TPart` raises. Null is accepted
  // below and clears the property.
  EXPECT_THROW_MSG(SetObjectProp(&o, Prop("Part"), &wrong), EPropertyConvertError,
                   "Invalid property value");
  SetObjectProp(&o, Prop("Part"), nullptr);
  EXPECT_EQ(o.FPart, nullptr);

  SetVariantProp(&o, Prop("Variant"), TVariant("text"));
  EXPECT_EQ(GetVariantProp(&o, Prop("Variant")), TVariant("text"));

  // Any class can receive the event, not only host objects. The binding holds the address of
  // `sink`, so `sink` must live until the call.
  struct TSink {
    int Calls = 0;
    void Hit(host::TObject*) { ++Calls; }
  } sink;
  SetMethodProp(&o, Prop("OnChange"), TNotify::Bind<&TSink::Hit>(&sink));
  // The template argument states the expected signature, and the result can be called directly.
  // Asking for `void()` instead raises, because the property takes an object.
  GetMethodProp<void(host::TObject*)>(&o, Prop("OnChange"))(&o);
  EXPECT_EQ(sink.Calls, 1);
  EXPECT_THROW((GetMethodProp<void()>(&o, Prop("OnChange"))), EPropertyConvertError);
}

}  // namespace

#include "tools/treecoll/SampleNode.h"

namespace {

// Sorted order and declaration order coincide for these two names, so both lists must be equal.
TEST(TypInfo, SampleNodeListsCaptionThenWeight) {
  host::PTypeInfo info = host::ClassInfo(TSampleNode::StaticClass());
  EXPECT_EQ(Names(host::GetPropList(info)), (std::vector<std::string>{"Caption", "Weight"}));
  EXPECT_EQ(Names(host::GetPropInfos(info)), (std::vector<std::string>{"Caption", "Weight"}));
  TSampleNode node(nullptr);
  host::SetStrProp(&node, host::GetPropInfo(info, "Caption"), "R");
  // The weight is a signed 32-bit value, so -1 comes back from the node unchanged.
  host::SetOrdProp(&node, host::GetPropInfo(info, "Weight"), -1);
  EXPECT_EQ(node.GetCaption(), "R");
  EXPECT_EQ(node.GetWeight(), -1);
  EXPECT_EQ(host::GetTypeData(host::GetPropInfo(info, "Weight")->PropType)->OrdType, host::otSLong);
  // The base node publishes nothing.
  EXPECT_EQ(host::GetTypeData(host::ClassInfo(Treecoll::TTreeCollection::StaticClass()))->PropCount,
            0);
}

}  // namespace
