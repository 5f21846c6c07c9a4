//===- support/AllKindsNode.h - Node classes that publish every property kind -*- C++ -*-===//
//
// A registered class set for readers under attack (fuzz targets, failure harnesses):
// `TAllKindsNode` publishes one stored property of every kind the tree stream carries (each
// ordinal width, char, enumeration and Boolean, the three float precisions, short and long
// strings, a set, an owned sub-object, a collection, a string list) and properties whose
// stored test is never or depends on the node; `TRefusedKindsNode` publishes the kinds the stream
// refuses (an event, a wide string) and a stored read-only property. Instances are counted, so a
// test can check that a failed load destroyed everything it made.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Treecoll.h"
#include "host/Classes.h"
#include "host/TypInfo.h"

namespace quorvel_test {

enum class TKindsColor { kcRed, kcGreen, kcBlue, kcCyan };
QUORVEL_ENUM(TKindsColor, kcRed, kcGreen, kcBlue, kcCyan)

/// Live instances of the classes below.
inline std::atomic<int64_t> gKindsLive{0};

/// The object held by a class-typed property: a persistent with properties of its own.
class TKindsDetail : public host::TPersistent {
  QUORVEL_CLASS(TKindsDetail, host::TPersistent)

 public:
  TKindsDetail() { ++gKindsLive; }
  ~TKindsDetail() override { --gKindsLive; }

  int32_t FCode = 0;
  std::string FLabel;

  static void Published(host::TPublisher<TKindsDetail>& p) {
    p.Property("Code", &TKindsDetail::FCode);
    p.Property("Label", &TKindsDetail::FLabel);
  }
};

/// The items of the collection-typed property.
class TKindsItem : public host::TCollectionItem {
  QUORVEL_CLASS(TKindsItem, host::TCollectionItem)

 public:
  explicit TKindsItem(host::TCollection* Collection) : host::TCollectionItem(Collection) {
    ++gKindsLive;
  }
  ~TKindsItem() override { --gKindsLive; }

  std::string FName;
  int16_t FValue = 0;

  static void Published(host::TPublisher<TKindsItem>& p) {
    p.Property("Name", &TKindsItem::FName);
    p.Property("Value", &TKindsItem::FValue);
  }
};

class TAllKindsNode : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TAllKindsNode, Treecoll::TTreeCollection)

 public:
  explicit TAllKindsNode(Treecoll::TTreeCollection* ACollection)
      : Treecoll::TTreeCollection(ACollection),
        FDetail(new TKindsDetail),
        FItems(new host::TCollection(TKindsItem::StaticClass())),
        FLines(new host::TStringList) {
    ++gKindsLive;
  }
  ~TAllKindsNode() override {
    delete FDetail;
    delete FItems;
    delete FLines;
    --gKindsLive;
  }

  int8_t FByte = 0;
  uint8_t FUByte = 0;
  int16_t FSmall = 0;
  uint16_t FWord = 0;
  int32_t FLong = 0;
  uint32_t FULong = 0;
  char FLetter = 'a';
  TKindsColor FColor = TKindsColor::kcRed;
  bool FFlag = false;
  float FSingle = 0;
  double FDouble = 0;
  long double FExtended = 0;
  host::TShortString FShort;
  host::TSet<TKindsColor> FColors;
  int32_t FHidden = 0;
  int32_t FMaybe = 0;

  TKindsDetail* GetDetail() const noexcept { return FDetail; }
  /// The node owns the objects of its class-typed properties: a new value (nil included)
  /// replaces and frees the old one.
  void SetDetail(TKindsDetail* Value) { Replace(FDetail, Value); }
  host::TCollection* GetItems() const noexcept { return FItems; }
  void SetItems(host::TCollection* Value) { Replace(FItems, Value); }
  host::TStrings* GetLines() const noexcept { return FLines; }
  void SetLines(host::TStrings* Value) { Replace(FLines, Value); }
  /// "Maybe" is stored only while "Long" is odd.
  bool IsMaybeStored() const noexcept { return (FLong & 1) != 0; }

  static void Published(host::TPublisher<TAllKindsNode>& p) {
    p.Property("Caption", &TAllKindsNode::GetCaption, &TAllKindsNode::SetCaption);
    p.Property("Byte", &TAllKindsNode::FByte);
    p.Property("UByte", &TAllKindsNode::FUByte);
    p.Property("Small", &TAllKindsNode::FSmall);
    p.Property("Word", &TAllKindsNode::FWord);
    p.Property("Long", &TAllKindsNode::FLong);
    p.Property("ULong", &TAllKindsNode::FULong);
    p.Property("Letter", &TAllKindsNode::FLetter);
    p.Property("Color", &TAllKindsNode::FColor);
    p.Property("Flag", &TAllKindsNode::FFlag);
    p.Property("Single", &TAllKindsNode::FSingle);
    p.Property("Double", &TAllKindsNode::FDouble);
    p.Property("Extended", &TAllKindsNode::FExtended);
    p.Property("Short", &TAllKindsNode::FShort);
    p.Property("Colors", &TAllKindsNode::FColors);
    p.Property("Detail", &TAllKindsNode::GetDetail, &TAllKindsNode::SetDetail);
    p.Property("Items", &TAllKindsNode::GetItems, &TAllKindsNode::SetItems);
    p.Property("Lines", &TAllKindsNode::GetLines, &TAllKindsNode::SetLines);
    p.Property("Hidden", &TAllKindsNode::FHidden).Stored(false);
    p.Property("Maybe", &TAllKindsNode::FMaybe).Stored(&TAllKindsNode::IsMaybeStored);
  }

 private:
  TKindsDetail* FDetail;
  host::TCollection* FItems;
  host::TStrings* FLines;

  template <class T>
  static void Replace(T*& Field, T* Value) {
    if (Value == Field) return;
    delete Field;
    Field = Value;
  }
};

/// Kinds the stream refuses, and a stored property without writer.
class TRefusedKindsNode : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TRefusedKindsNode, Treecoll::TTreeCollection)

 public:
  explicit TRefusedKindsNode(Treecoll::TTreeCollection* ACollection)
      : Treecoll::TTreeCollection(ACollection) {
    ++gKindsLive;
  }
  ~TRefusedKindsNode() override { --gKindsLive; }

  host::TMethod<void(host::TObject*)> FOnPing;
  std::u16string FWide;
  int32_t GetTotal() const noexcept { return 7; }

  static void Published(host::TPublisher<TRefusedKindsNode>& p) {
    p.Property("OnPing", &TRefusedKindsNode::FOnPing);
    p.Property("Total", &TRefusedKindsNode::GetTotal);
    p.Property("Wide", &TRefusedKindsNode::FWide);
  }
};

/// Registers the classes above (and the plain node) with the host's class registry, once.
inline void RegisterKindsClasses() {
  static const bool done = [] {
    host::RegisterClasses({Treecoll::TTreeCollection::StaticClass(), TAllKindsNode::StaticClass(),
                           TRefusedKindsNode::StaticClass(), TKindsDetail::StaticClass(),
                           TKindsItem::StaticClass()});
    return true;
  }();
  (void)done;
}

}  // namespace quorvel_test
