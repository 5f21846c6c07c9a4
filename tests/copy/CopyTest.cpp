//===- tests/copy/CopyTest.cpp - Assign through the tree stream, AssignProperties -===//
#include <gtest/gtest.h>

#include "../stream/StreamTestSupport.h"
#include "support/ExpectThrowMsg.h"

namespace copytest {

// Stays outside the registered node classes, so a stream that names it can be written but not read
// back.
class TUnregisteredNode : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TUnregisteredNode, Treecoll::TTreeCollection)
 public:
  using TTreeCollection::TTreeCollection;
};

// The nested object of TSettings, with one published number that shows whether a copy went down
// into it.
class TInner : public host::TPersistent {
  QUORVEL_CLASS(TInner, host::TPersistent)
 public:
  TInner() = default;
  int32_t FLevel = 0;
  static void Published(host::TPublisher<TInner>& p) { p.Property("Level", &TInner::FLevel); }
};

// Has one property for each case that AssignProperties treats differently: plain values, an
// unstored one, one without a setter, an object reference and an event.
class TSettings : public host::TPersistent {
  QUORVEL_CLASS(TSettings, host::TPersistent)
 public:
  TSettings() = default;
  std::string FName;
  std::u16string FWide;
  double FScale = 0;
  int32_t FHidden = 0;
  int32_t FReadOnly = 0;
  TInner* FInner = nullptr;
  host::TMethod<void()> FOnChange;
  int32_t GetReadOnly() const { return FReadOnly; }
  static void Published(host::TPublisher<TSettings>& p) {
    p.Property("Name", &TSettings::FName);
    p.Property("Wide", &TSettings::FWide);
    p.Property("Scale", &TSettings::FScale);
    // The field can be read and written; the Stored(false) mark alone keeps it out of the copy.
    p.Property("Hidden", &TSettings::FHidden).Stored(false);
    // Published through a getter only, so there is nothing to write the destination with.
    p.Property("ReadOnly", &TSettings::GetReadOnly);
    p.Property("Inner", &TSettings::FInner);
    p.Property("OnChange", &TSettings::FOnChange);
  }
};

// Adds no properties. It serves as a destination more derived than its source, and later as a
// source more derived than its destination.
class TMoreSettings : public TSettings {
  QUORVEL_CLASS(TMoreSettings, TSettings)
 public:
  TMoreSettings() = default;
};

}  // namespace copytest

namespace {

using namespace streamtest;
using namespace copytest;
using Treecoll::TTreeCollection;

// The classes must be registered before each test, because Assign writes the source to a stream
// and recreates the nodes from their class names.
class Copy : public ::testing::Test {
 protected:
  void SetUp() override { RegisterNodeClasses(); }
};

// Compares the saved bytes as well as the outline, so the copy has to match the source down to its
// stored form.
TEST_F(Copy, AssignOfTheWorkedExampleWritesTheSameBytes) {
  TSampleNode source(nullptr);
  BuildWorkedExample(source);
  TSampleNode target(nullptr);
  // Gives the target two levels of old nodes, which the assignment has to remove before it takes
  // over the new ones.
  target.Add("gone")->Add("gone too");
  target.Assign(&source);
  EXPECT_EQ(Save(&target), Fixture("worked-example-199.bin"));
  EXPECT_EQ(Outline(&source), Outline(&target));

  TSampleNode empty(nullptr);
  target.Assign(&empty);  // a source without children still empties the target
  EXPECT_EQ(target.GetCount(), 0);
  EXPECT_EQ(target.GetCaption(), "");
  EXPECT_TRUE(AllBatchesClosed(&target));
}

// Works because the source is written out completely before the target is cleared; clearing first
// would destroy the nodes still to be copied.
TEST_F(Copy, SourceInsideTheTargetsOwnSubtreeIsCopiedAsItWas) {
  TSampleNode root(nullptr);
  BuildWorkedExample(root);
  const std::string before = Outline(&root);
  root.Assign(&root);
  EXPECT_EQ(Outline(&root), before);

  // The root owns this node, so the pointer dangles after the next Assign and must not be used
  // again.
  TSampleNode* a = static_cast<TSampleNode*>(root.GetItem(0));
  root.Assign(a);  // A (with D) is freed by the clearing, after it was written
  // The root takes over the caption and value of A itself, and D moves up to be its direct child.
  EXPECT_EQ(Outline(&root), "TSampleNode A 2\n  TSampleNode D 4\n");
}

// There is no rollback. The old child is already gone when reading fails, and "ok", which precedes
// the unknown class in the stream, has already been added.
TEST_F(Copy, UnregisteredClassFailsAndLeavesTheTargetCleared) {
  TSampleNode source(nullptr);
  AddSample(&source, "ok", 1);
  // Creating the node with the source as its owner appends it behind "ok"; that order decides what
  // the target holds after the failure.
  Treecoll::TTreeCollectionClass(TUnregisteredNode::StaticClass()).Create(&source);
  TSampleNode target(nullptr);
  target.Add("old");
  EXPECT_THROW_MSG(target.Assign(&source), Treecoll::ETreeCollectionError,
                   "Class TUnregisteredNode not found");
  EXPECT_EQ(Outline(&target), "TSampleNode  0\n  TSampleNode ok 1\n");
  EXPECT_TRUE(AllBatchesClosed(&target));
}

// A source of the wrong kind, or nil, is refused before the clearing, so unlike in the test above
// the old child survives.
TEST_F(Copy, SourceThatIsNoNodeFailsAsTheHostsAssign) {
  TSampleNode target(nullptr);
  target.Add("kept");
  host::TStringList list;
  EXPECT_THROW_MSG(target.Assign(&list), host::EConvertError,
                   "Cannot assign a TStringList to a TSampleNode");
  EXPECT_THROW(target.Assign(nullptr), host::EConvertError);
  EXPECT_EQ(target.GetCount(), 1);
}

// SetItem assigns into the child that is already there instead of replacing it, so pointers to
// that child stay valid. An index without a child, 1 or -1 here, is ignored and adds nothing.
TEST_F(Copy, SetItemCopiesIntoTheChildInPlace) {
  TSampleNode root(nullptr);
  TSampleNode* first = AddSample(&root, "first", 1);
  TSampleNode source(nullptr);
  BuildWorkedExample(source);
  root.SetItem(0, &source);
  EXPECT_EQ(root.GetItem(0), first);
  EXPECT_EQ(Outline(first), Outline(&source));
  root.SetItem(1, &source);  // no child there: nothing
  root.SetItem(-1, &source);
  EXPECT_EQ(root.GetCount(), 1);
}

TEST(AssignProperties, CopiesStoredWritablePropertiesAndDescendsOnlyWhenDeep) {
  // Two separate objects, so a copied reference can be told from copied contents.
  TInner sourceInner, targetInner;
  sourceInner.FLevel = 3;
  TSettings source;
  source.FName.assign(1, 'n');
  source.FWide = u"\u20AC";
  source.FScale = 1.5;
  source.FHidden = 9;
  source.FReadOnly = 8;
  source.FInner = &sourceInner;
  // Gives the source event a real handler; otherwise the later check that the target has none
  // would prove nothing.
  struct TSink {
    void Hit() {}
  } sink;
  source.FOnChange = host::TMethod<void()>::Bind<&TSink::Hit>(&sink);

  TMoreSettings target;  // a derived class takes the source's descriptors
  target.FInner = &targetInner;
  // A shallow copy leaves the inner object out entirely: its Level stays 0 although the source
  // holds 3.
  Treecoll::AssignProperties(&source, &target, false);
  EXPECT_EQ(target.FName, std::string(1, 'n'));
  EXPECT_EQ(target.FWide, u"\u20AC");  // wide strings too, unlike the stream
  EXPECT_EQ(target.FScale, 1.5);
  EXPECT_EQ(target.FHidden, 0);    // not stored
  EXPECT_EQ(target.FReadOnly, 0);  // no writer
  EXPECT_FALSE(Assigned(target.FOnChange));
  EXPECT_EQ(targetInner.FLevel, 0);
  EXPECT_EQ(target.FInner, &targetInner);

  // The deep copy writes into the object that the target already has. Source and target therefore
  // do not end up sharing one inner object.
  Treecoll::AssignProperties(&source, &target, true);
  EXPECT_EQ(targetInner.FLevel, 3);
  EXPECT_EQ(target.FInner, &targetInner);  // the reference itself never changes

  // A deep copy does not create a missing inner object, and the nil is not overwritten with the
  // source's pointer either.
  target.FInner = nullptr;  // nil on either side: left alone
  EXPECT_NO_THROW(Treecoll::AssignProperties(&source, &target, true));
  EXPECT_EQ(target.FInner, nullptr);
}

// The destination has to be of the source's class or derived from it. A base class fails even
// though TMoreSettings adds no property of its own, and so does an unrelated class.
TEST(AssignProperties, DestinationOfAnotherClassIsRefused) {
  TMoreSettings source;
  TSettings base;
  EXPECT_THROW_MSG(Treecoll::AssignProperties(&source, &base, false), host::EConvertError,
                   "Cannot assign a TMoreSettings to a TSettings");
  TInner inner;
  EXPECT_THROW(Treecoll::AssignProperties(&inner, &base, false), host::EConvertError);
}

}  // namespace
