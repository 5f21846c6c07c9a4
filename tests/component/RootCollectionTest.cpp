//===- component/RootCollectionTest.cpp - TRootCollection and component text ===//
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Treecoll.h"
#include "component/StreamVariants.h"
#include "component/TestComponents.h"
#include "host/Classes.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "support/ExpectThrowMsg.h"
#include "support/FailingFileSystem.h"
#include "tools/treecoll/SampleNode.h"

using component_test::Contents;
using component_test::Fill;
using component_test::TTempDir;
using host::TMemoryStream;
using Treecoll::TRootCollection;
using Treecoll::TTreeCollection;

namespace {

// The tree stream of a root with one TTreeCollection child and no grandchildren.
const std::string kOneChild("\x1D\0\0\0\x01\0\0\0\x06\x0FTTreeCollection\x04\0\0\0\0\0\0\0", 33);

// The signature `TPF0`, then class name and component name, each behind a length byte: 4 + 1 + 15
// + 1 + 5 = 26 bytes. The expected images below start with it, so it holds only for a
// TRootCollection named Root1.
const std::string kHeader = std::string("TPF0\x0FTRootCollection\x05Root1", 26);

// Gives the whole binary image that WriteComponent produces, so two components can be compared by
// everything they store instead of field by field.
std::string Image(host::TComponent* Component) {
  TMemoryStream stream;
  stream.WriteComponent(Component);
  return Contents(stream);
}

/// The tree stream of `Node` and everything below it.
std::string TreeBytes(TTreeCollection* Node) {
  TMemoryStream stream;
  Treecoll::WriteCollectionToStream(Node, &stream);
  return Contents(stream);
}

/// The worked example: R (weight 1) with A (2, holding D 4) and B (3).
void BuildSample(TTreeCollection* Root) {
  // The casts here are unchecked and hold only because Add is given the class name TSampleNode.
  // Nothing clears Root first, so children it already has stay beside R.
  auto* r = static_cast<TSampleNode*>(Root->Add("R", "TSampleNode"));
  r->SetWeight(1);
  auto* a = static_cast<TSampleNode*>(r->Add("A", "TSampleNode"));
  a->SetWeight(2);
  static_cast<TSampleNode*>(a->Add("D", "TSampleNode"))->SetWeight(4);
  static_cast<TSampleNode*>(r->Add("B", "TSampleNode"))->SetWeight(3);
}

// Each test gets a fresh fixture and so a fresh, empty tree. The classes are registered before a
// test runs because streams name the class of an item or child, and loading has to find it by that
// name. FRoot is called Root1 to match kHeader.
class RootCollection : public ::testing::Test {
 protected:
  void SetUp() override {
    host::RegisterClasses({TSampleNode::StaticClass(), TRootCollection::StaticClass()});
    component_test::RegisterTestComponents();
    FRoot.SetName("Root1");
  }
  TRootCollection FRoot{nullptr};
};

TEST_F(RootCollection, OwnsAnEmptyTreeWhoseOwnerItIs) {
  TTreeCollection* tree = FRoot.Collection();
  ASSERT_NE(tree, nullptr);
  // Compares the exact class, so a descendant of TTreeCollection would fail here.
  EXPECT_EQ(tree->ClassType(), TTreeCollection::StaticClass());
  EXPECT_EQ(tree->GetOwner(), &FRoot);
  EXPECT_EQ(tree->GetCollection(), nullptr);
  EXPECT_EQ(tree->GetCount(), 0);
}

// With one child the property is the name `items` behind its length 5, the marker 0x0A for binary
// data, a four-byte length and the tree stream. That length is 0x21 = 33, the size of kOneChild,
// whose own first field is 0x1D = 29, the bytes that follow it. The two closing zeros end the
// property list and the child list.
TEST_F(RootCollection, StoresTheTreeStreamAsItemsOnlyWhenTheTreeHasChildren) {
  EXPECT_EQ(Image(&FRoot), kHeader + std::string("\0\0", 2)) << "an empty tree stores nothing";
  FRoot.Collection()->Add();
  EXPECT_EQ(Image(&FRoot), kHeader + "\x05items\x0A" + std::string("\x21\0\0\0", 4) + kOneChild +
                               std::string("\0\0", 2));
}

TEST_F(RootCollection, LoadingReplacesTheTreeOrKeepsItWhenNoItemsAreStored) {
  BuildSample(FRoot.Collection());
  const std::string sample = TreeBytes(FRoot.Collection());
  TRootCollection empty(nullptr);
  empty.SetName("Root1");
  // An image without `items` gives the loader no tree to put in place, which is why the sample
  // nodes must survive this load.
  TMemoryStream withoutItems;
  Fill(withoutItems, Image(&empty));
  FRoot.LoadFromStream(&withoutItems);
  EXPECT_EQ(TreeBytes(FRoot.Collection()), sample) << "the children are kept";

  TRootCollection one(nullptr);
  one.SetName("Root1");
  one.Collection()->Add();
  TMemoryStream withItems;
  Fill(withItems, Image(&one));
  FRoot.LoadFromStream(&withItems);
  EXPECT_EQ(TreeBytes(FRoot.Collection()), kOneChild) << "the children are replaced";
  // A load that left a change bracket open would show here as a count above zero.
  EXPECT_EQ(FRoot.Collection()->GetUpdateCount(), 0);
}

TEST_F(RootCollection, AnItemClassThatIsNotRegisteredFailsWithTheTreeError) {
  std::string tree = kOneChild;
  // The class name starts at offset 10, after two four-byte numbers, the 0x06 marker and the
  // length byte 0x0F. The new name is also 15 characters long, so all the lengths around it stay
  // right and only the class lookup can fail.
  tree.replace(10, 15, "TNowhereToFind!");
  TMemoryStream stream;
  Fill(stream,
       kHeader + "\x05items\x0A" + std::string("\x21\0\0\0", 4) + tree + std::string("\0\0", 2));
  EXPECT_THROW_MSG(FRoot.LoadFromStream(&stream), Treecoll::ETreeCollectionError,
                   host::Format(host::SClassNotFound, {"TNowhereToFind!"}));
  EXPECT_EQ(FRoot.Collection()->GetUpdateCount(), 0) << "the change bracket was closed";
}

TEST_F(RootCollection, SaveToFileThenLoadFromFileRebuildsTheTree) {
  TTempDir dir;
  BuildSample(FRoot.Collection());
  FRoot.SaveToFile(dir / "root.bin");
  TRootCollection copy(nullptr);
  copy.LoadFromFile(dir / "root.bin");
  // The copy was never given a name, so Root1 can only have come from the file.
  EXPECT_EQ(copy.Name(), "Root1");
  EXPECT_EQ(TreeBytes(copy.Collection()), TreeBytes(FRoot.Collection()));
  EXPECT_EQ(host::As<TSampleNode>(copy.Collection()->GetItem(0))->GetCaption(), "R");
  EXPECT_THROW(copy.LoadFromFile(dir / "missing"), host::EFOpenError);
}

TEST_F(RootCollection, AFailedSaveLeavesThePreviousFile) {
  TTempDir dir;
  FRoot.Collection()->Add();
  FRoot.SaveToFile(dir / "root.bin");
  const std::string before = component_test::ReadWholeFile(dir / "root.bin");
  // Makes the tree differ from the one already saved, so even a partly written new file would not
  // match `before`.
  BuildSample(FRoot.Collection());
  {
    // The inner scope ends the simulated failure before the file is read back for the comparison.
    quorvel_test::FailingFileSystem failing;
    failing.FailWritesAfter(10);
    EXPECT_THROW(FRoot.SaveToFile(dir / "root.bin"), host::EStreamError);
  }
  EXPECT_EQ(component_test::ReadWholeFile(dir / "root.bin"), before);
}

// The text form puts 32 bytes on a line as 64 hex digits. The 33 bytes of the tree stream
// therefore leave one byte, `00`, for a second line, where the closing brace follows it directly.
TEST_F(RootCollection, TextOfARootCollectionIsTheHostsTextForm) {
  FRoot.Collection()->Add();
  const std::string text = Treecoll::SaveComponentToText(&FRoot);
  EXPECT_EQ(text,
            "object Root1: TRootCollection\r\n"
            "  items = {\r\n"
            "    1D00000001000000060F5454726565436F6C6C656374696F6E04000000000000\r\n"
            "    00}\r\n"
            "end\r\n");
}

TEST_F(RootCollection, TextLoadsBackIntoASecondComponentAlsoWithLoneLineFeeds) {
  BuildSample(FRoot.Collection());
  FRoot.SetTag(42);
  const std::string text = Treecoll::SaveComponentToText(&FRoot);
  std::string lf = text;
  // Each pass erases the carriage return of the first pair left, so `a\r\nb` becomes `a\nb`, and
  // the loop ends when no pair is found.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  for (const std::string& form : {text, lf}) {
    TRootCollection copy(nullptr);
    Treecoll::LoadComponentFromText(form, &copy);
    EXPECT_EQ(copy.Name(), "Root1");
    EXPECT_EQ(copy.Tag(), 42);
    EXPECT_EQ(TreeBytes(copy.Collection()), TreeBytes(FRoot.Collection()));
    // Saving gives the CRLF text again even when the copy was loaded from the form with lone line
    // feeds.
    EXPECT_EQ(Treecoll::SaveComponentToText(&copy), text);
  }
  // Any component: every published property comes back, children and references included.
  component_test::TThing thing(nullptr);
  component_test::BuildThing(thing);
  component_test::TThing copy(nullptr);
  Treecoll::LoadComponentFromText(Treecoll::SaveComponentToText(&thing), &copy);
  EXPECT_EQ(Image(&copy), Image(&thing));
  // The reference must lead to the copy's own child, not to the child of `thing`.
  EXPECT_EQ(copy.Buddy, copy.FindComponent("Child1"));
  EXPECT_EQ(copy.LoadedCalls, 1);
}

TEST_F(RootCollection, AComponentIsReadWithItsParentComponent) {
  component_test::TControlLike control(nullptr);
  control.SetName("Control1");
  const std::string text = Treecoll::SaveComponentToText(&control);
  host::TComponent parent(nullptr);
  // The cast gives both list elements the same type; with a bare nullptr the element type could
  // not be deduced.
  for (host::TComponent* containedBy : {&parent, static_cast<host::TComponent*>(nullptr)}) {
    component_test::TControlLike target(nullptr);
    target.ContainedBy = containedBy;
    // Starts with a pointer that neither round expects, so the null round passes only if ReadState
    // really stored the parent.
    target.ParentSeen = &control;
    Treecoll::LoadComponentFromText(text, &target);
    EXPECT_EQ(target.ParentSeen, containedBy);
  }
}

TEST_F(RootCollection, TextErrorsReachTheCallerUnchanged) {
  EXPECT_THROW_MSG(Treecoll::LoadComponentFromText("object Root1: TRootCollection\n", &FRoot),
                   host::EParserError, "Identifier expected on line 2");
  // This text is well formed, so the parser accepts it and the error comes from the lookup of
  // `Nope` among the published properties.
  EXPECT_THROW_MSG(
      Treecoll::LoadComponentFromText("object Root1: TRootCollection\n  Nope = 1\nend\n", &FRoot),
      host::EReadError, host::Format(host::SUnknownProperty, {"Nope"}));
}

}  // namespace
