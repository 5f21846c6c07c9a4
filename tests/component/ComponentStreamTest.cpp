//===- component/ComponentStreamTest.cpp - Components through TWriter and TReader ===//
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "component/StreamVariants.h"
#include "component/TestComponents.h"
#include "host/Classes.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "robustness/SmallStack.h"
#include "support/ExpectThrowMsg.h"

using namespace host;
using namespace component_test;

namespace {

// Writes small component trees to memory streams and reads them back, comparing single values or
// the whole byte image. Image turns a component into its bytes, so two components can be compared
// by writing both. Forms with errors start as text, go through ObjectTextToBinary and are then
// read; images at or beyond a nesting limit are partly put together byte by byte. The nesting
// tests check the writing and the reading side against the same limits. Code that reads a stream
// again sets its position back to 0 first.
class ComponentStream : public ::testing::Test {
 protected:
  // Images name classes as text, and a read that creates a component looks the class up by that
  // name, so the classes are registered before each test body runs. An unregistered name ends in
  // EClassNotFound, as the TNowhere row below shows.
  void SetUp() override { RegisterTestComponents(); }

  /// A root with every property set, a child and a reference to the child.
  static std::unique_ptr<TWideThing> FullThing() {
    auto root = std::make_unique<TWideThing>(nullptr);
    BuildThing(*root);
    // BuildThing is shared with the peer tests, which compare its result with images the peer
    // wrote. The further values are therefore set here, where they leave that result alone.
    root->WideCh = u'\u263A';
    root->Wide = u"w\u263A";
    root->Var = TVariant("var");
    return root;
  }

  // The bytes begin with the TPF0 signature and carry no resource header, so they can be compared
  // with fixtures or filled into another stream as they are.
  static std::string Image(TComponent* Component) {
    TMemoryStream stream;
    stream.WriteComponent(Component);
    return Contents(stream);
  }
};

TEST_F(ComponentStream, EveryKindIsWrittenAsTheTextFixtureShows) {
  const std::string image = Image(FullThing().get());
  const std::string text = Convert(ObjectBinaryToText, image);
  // Comparing the text first makes a difference show up as a readable line. The way back then
  // proves that the text lost nothing the image held.
  EXPECT_EQ(text, Fixture("thing.txt"));
  EXPECT_EQ(Convert(ObjectTextToBinary, text), image) << "and back to the same bytes";
}

// A variant keeps the form of its value through the image and the text: each has its own tag.
TEST_F(ComponentStream, EveryVariantFormComesBackWithItsOwnTag) {
  // Value is both the source and the expected result; Tag is the byte the image must hold for it.
  // The integers are picked by size: -70000 does not fit 16 bits and gets vaInt32, while 1 << 40
  // does not fit 32 bits and gets vaInt64.
  const struct {
    TVariant Value;
    uint8_t Tag;
  } rows[] = {
      {TVariant::Null(), vaNull},
      {true, vaTrue},
      {int64_t{-70000}, vaInt32},
      {int64_t{1} << 40, vaInt64},
      {1.5L, vaExtended},
      {TVariant::Double(0.1), vaDouble},
      {TVariant::Single(2.5f), vaSingle},
      {TVariant::Currency(15000), vaCurrency},
      {TVariant::Date(40000.5), vaDate},
      {"text", vaString},
      {std::u16string(u"w\u263A"), vaWString},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.Tag));
    TWideThing source(nullptr);
    source.Var = row.Value;
    const std::string image = Image(&source);
    // A property name is stored as a length byte and its characters, here 3 and "Var". These four
    // bytes are followed directly by the value, so its tag is at `at + 4`.
    const size_t at = image.find("\x03Var");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(image[at + 4]), row.Tag);
    TMemoryStream stream;
    Fill(stream, image);
    TWideThing copy(nullptr);
    stream.ReadComponent(&copy);
    EXPECT_EQ(copy.Var, row.Value);
    // The text has no double form: a double comes back as the extended that holds it.
    if (row.Tag == vaDouble) continue;
    TMemoryStream text;
    TMemoryStream again;
    // ReadComponent has moved the position to the end of the image; without the rewind the
    // conversion would find no signature. The text stream is rewound below for the same reason.
    stream.SetPosition(0);
    ObjectBinaryToText(&stream, &text);
    text.SetPosition(0);
    ObjectTextToBinary(&text, &again);
    EXPECT_EQ(Contents(again), image);
  }
  // Unassigned is not stored; against an ancestor that holds a value it is stored as nil.
  TWideThing unassigned(nullptr);
  // With no ancestor the value is compared with the default, so not even the property's name may
  // appear in the image.
  EXPECT_EQ(Image(&unassigned).find("\x03Var"), std::string::npos);
  TWideThing ancestor(nullptr);
  ancestor.Var = TVariant::Null();
  TMemoryStream stream;
  {
    // The writer collects its output in a buffer of 4096 bytes, so FlushBuffer has to run before
    // the stream's contents are taken.
    TWriter writer(&stream, 4096);
    writer.WriteDescendent(&unassigned, &ancestor);
    writer.FlushBuffer();
  }
  const std::string descendant = Contents(stream);
  // The byte 0x0D after the name is the nil tag. Leaving the property out would let a reader keep
  // the ancestor's Null, so the difference has to be written out.
  EXPECT_NE(descendant.find("\x03Var\x0D"), std::string::npos);
}

TEST_F(ComponentStream, ReadingRebuildsEveryPropertyTheChildrenAndTheReferences) {
  const std::unique_ptr<TThing> source = FullThing();
  TMemoryStream stream;
  Fill(stream, Image(source.get()));
  TWideThing copy(nullptr);
  // The image has no entry for Hidden, so a value set before the read shows whether reading
  // touches properties it finds nothing for.
  copy.Hidden = 5;
  EXPECT_EQ(stream.ReadComponent(&copy), &copy);

  EXPECT_EQ(copy.Name(), "Thing1");
  EXPECT_EQ(copy.Tag(), -7);
  EXPECT_EQ(copy.Tiny, -5);
  EXPECT_EQ(copy.Word, 60000);
  EXPECT_EQ(copy.Long, 100000);
  EXPECT_EQ(copy.Card, 4000000000u);
  EXPECT_EQ(copy.Ch, '\t');
  EXPECT_EQ(copy.WideCh, u'\u263A');
  EXPECT_TRUE(copy.Flag);
  EXPECT_EQ(copy.Kind, TKind::kC);
  EXPECT_EQ(copy.Kinds, (TSet<TKind>{TKind::kA, TKind::kC}));
  EXPECT_EQ(copy.Single, 2.5f);
  EXPECT_EQ(copy.Double, 0.1);
  // The float checks use exact equality on purpose: each value is stored in a form that holds all
  // its bits, so even a third must come back unrounded.
  EXPECT_EQ(copy.Ext, 1.0L / 3);
  EXPECT_EQ(copy.Short, TShortString("short"));
  EXPECT_EQ(copy.Text, "Don't stop");
  EXPECT_EQ(copy.Wide, u"w\u263A");
  EXPECT_EQ(copy.Var, TVariant("var"));
  EXPECT_EQ(copy.Font()->Size, 10);
  EXPECT_EQ(copy.Font()->Face, "Sans");
  EXPECT_EQ(copy.Font()->Style, TSet<TKind>{TKind::kB});
  ASSERT_EQ(copy.Items()->GetCount(), 2);
  EXPECT_EQ(static_cast<TItem*>(copy.Items()->GetItem(0))->Caption, "first");
  EXPECT_EQ(static_cast<TItem*>(copy.Items()->GetItem(0))->Value, 1);
  EXPECT_EQ(copy.Lines()->Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(copy.Blob, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(copy.Extra, (std::vector<int32_t>{7, -8}));
  EXPECT_EQ(copy.Hidden, 5) << "a property that is never stored keeps its value";

  // The child was created, owned by the root, and the reference resolved to it.
  ASSERT_EQ(copy.ComponentCount(), 1);
  auto* child = As<TThing>(copy.Components(0));
  // An assertion that ends the test, because the lines below dereference the pointer.
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Name(), "Child1");
  EXPECT_EQ(child->Text, "c");
  // Buddy is stored as a name and can be set only once the child exists. Comparing pointers shows
  // that it leads to the copy's own child and not to the source's.
  EXPECT_EQ(copy.Buddy, child);
  // Every component read was told once, after the references were set.
  EXPECT_EQ(copy.LoadedCalls, 1);
  EXPECT_EQ(child->LoadedCalls, 1);
  // Both flags must be cleared when the read is over, or the component would go on acting as if it
  // were still loading.
  EXPECT_EQ(copy.ComponentState() & (csLoading | csReading), 0u);
}

TEST_F(ComponentStream, ReadingWithoutAnInstanceCreatesTheClassNamed) {
  const std::string image = Image(FullThing().get());
  TMemoryStream stream;
  Fill(stream, image);
  // With no instance given, the class comes from the name in the image. The caller owns the
  // result, hence the unique_ptr.
  const std::unique_ptr<TComponent> read(stream.ReadComponent(nullptr));
  ASSERT_NE(As<TWideThing>(read.get()), nullptr);
  EXPECT_EQ(Image(read.get()), image);
}

TEST_F(ComponentStream, AComponentWithADefaultTagIsTheSmallestImage) {
  TComponent component(nullptr);
  component.SetName("C1");
  component.SetTag(5);
  // The literal is split after \x02 because "\x02C1" would be taken as one long hex escape. Its
  // length is given since it holds zero bytes: 4 for the signature, 11 for the class, 3 for the
  // name, 4 for "Tag" with its length, 2 for the value, and 2 that end the property and child
  // lists, 26 in all.
  EXPECT_EQ(Image(&component), std::string("TPF0\x0ATComponent\x02"
                                           "C1\x03Tag\x02\x05\x00\x00",
                                           26));
  component.SetTag(0);
  // Tag 0 is the default and is not stored, which drops the 4 bytes of its name and the 2 of its
  // value: 26 - 6 = 20.
  EXPECT_EQ(Image(&component), std::string("TPF0\x0ATComponent\x02"
                                           "C1\x00\x00",
                                           20));
}

TEST_F(ComponentStream, FormsThatDoNotFitTheComponentRaiseAndCreateNothing) {
  // The forms are well-formed text, and the conversion knows nothing of the classes, so the errors
  // appear only when the component is read. For example, 4294967296 is 2 to the 32nd: the text and
  // the image can carry it, but the property Long cannot.
  const struct {
    const char* Why;
    const char* Text;
    const char* Exception;
    std::string Message;
  } rows[] = {
      {"unknown property", "object T: TThing\n  Nope = 1\nend\n", "EReadError",
       Format(SUnknownProperty, {"Nope"})},
      {"unknown nested property", "object T: TThing\n  Font.Nope = 1\nend\n", "EReadError",
       Format(SUnknownProperty, {"Nope"})},
      {"path through a property that holds no object", "object T: TThing\n  Long.X = 1\nend\n",
       "EReadError", Format(SUnknownProperty, {"Long"})},
      {"string for an integer", "object T: TThing\n  Long = 'x'\nend\n", "EReadError",
       SInvalidImage},
      {"unknown enumeration name", "object T: TThing\n  Kind = kZ\nend\n", "EReadError",
       SInvalidPropertyValue},
      {"unknown set member", "object T: TThing\n  Kinds = [kA, kZ]\nend\n", "EReadError",
       SInvalidPropertyValue},
      {"char of two bytes", "object T: TThing\n  Ch = 'ab'\nend\n", "EReadError",
       SInvalidPropertyValue},
      {"collection for a plain object", "object T: TThing\n  Font = <>\nend\n", "EReadError",
       SInvalidPropertyValue},
      {"integer beyond 32 bits", "object T: TThing\n  Long = 4294967296\nend\n", "EReadError",
       SInvalidPropertyValue},
      {"event naming no method of the root", "object T: TThing\n  OnChange = Handler\nend\n",
       "EReadError", Format(SMethodNotFound, {"Handler"})},
      {"child of a class not registered", "object T: TThing\n  object X: TNowhere\n  end\nend\n",
       "EClassNotFound", Format(SClassNotFound, {"TNowhere"})},
      {"inherited child that does not exist",
       "object T: TThing\n  inherited X: TThing\n  end\nend\n", "EReadError",
       Format(SAncestorNotFound, {"X"})},
      {"child failing after it was created",
       "object T: TThing\n  object A: TThing\n    Tag = 1\n    Kind = kZ\n  end\nend\n",
       "EReadError", SInvalidPropertyValue},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    TMemoryStream text;
    TMemoryStream image;
    Fill(text, row.Text);
    // This stays outside the try block: an error from the conversion must not pass for the one the
    // row expects from ReadComponent.
    ObjectTextToBinary(&text, &image);
    image.SetPosition(0);
    TThing target(nullptr);
    try {
      image.ReadComponent(&target);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), row.Message);
      // The handler takes the common base class, so the actual type is checked separately; the
      // message alone would not tell the two exceptions apart.
      const bool classNotFound = dynamic_cast<const EClassNotFound*>(&e) != nullptr;
      const bool readError = dynamic_cast<const EReadError*>(&e) != nullptr;
      EXPECT_TRUE(std::string(row.Exception) == "EClassNotFound" ? classNotFound : readError);
    }
    // This matters most for the last row: child A exists and has its Tag when the bad Kind raises,
    // so the failed read has to destroy it again.
    EXPECT_EQ(target.ComponentCount(), 0) << "a child created for the failed read is gone";
  }
}

TEST_F(ComponentStream, TheReaderGivesItsParentToTheComponentsItReads) {
  TControlLike source(nullptr);
  source.SetName("Control1");
  TMemoryStream stream;
  stream.WriteComponent(&source);

  TComponent parent(nullptr);
  for (TComponent* given : {&parent, static_cast<TComponent*>(nullptr)}) {
    stream.SetPosition(0);
    TControlLike target(nullptr);
    // Starting from a third value makes the null case count: if the reader never handed over its
    // parent, ParentSeen would still be &source and not null.
    target.ParentSeen = &source;
    TReader reader(&stream, 4096);
    reader.SetParent(given);
    // The parent is set on the reader itself, so the steps of a read are spelled out here. The
    // signature precedes the component, and references are resolved after the whole component is
    // read but before EndReferences closes the bracket.
    reader.ReadSignature();
    reader.BeginReferences();
    reader.ReadComponent(&target);
    reader.FixupReferences();
    reader.EndReferences();
    EXPECT_EQ(target.ParentSeen, given);
  }
}

TEST_F(ComponentStream, AResourceHoldsTheHeaderThenTheImage) {
  const std::unique_ptr<TThing> source = FullThing();
  TMemoryStream stream;
  stream.WriteComponentRes("TWideThing", source.get());
  const std::string image = Image(source.get());
  // The header is 3 bytes of type, the 10 characters of the upper-case name, a zero byte and 2
  // bytes of flags, 16 in all. Bytes 16 to 19 are the size, so the image starts at 20.
  EXPECT_EQ(Contents(stream).substr(0, 16), std::string("\xFF\x0A\x00TWIDETHING\x00\x30\x10", 16));
  EXPECT_EQ(Contents(stream).substr(20), image);
  stream.SetPosition(0);
  // Leaves the position at the first byte of the image, where ReadComponent can go on directly.
  stream.ReadResHeader();
  TWideThing copy(nullptr);
  stream.ReadComponent(&copy);
  EXPECT_EQ(Image(&copy), image);
}

// A root holding a chain of `Depth` controls, each inside the one before.
std::unique_ptr<TThing> NestedControls(int Depth) {
  auto root = std::make_unique<TThing>(nullptr);
  root->SetName("Root");
  TControlLike* outer = nullptr;
  for (int i = 0; i < Depth; ++i) {
    // The root owns each control, however deep it sits, so destroying the root frees the chain.
    // The nesting itself is given by ContainedBy alone, which is null for the first control.
    auto* control = new TControlLike(root.get());
    control->SetName("C" + std::to_string(i));
    control->ContainedBy = outer;
    outer = control;
  }
  return root;
}

// nested_65.txt: one level more than this library once refused; an independent implementation
// of the host library reads and writes it.
TEST_F(ComponentStream, ComponentsNestToTheLimitWithoutRecursion) {
  EXPECT_EQ(Convert(ObjectTextToBinary, Fixture("nested_65.txt")), Image(NestedControls(65).get()));
  // With the root, the deepest chain has MaxFilerNesting levels; a small stack shows that no
  // level costs native stack.
  quorvel_test::RunOnSmallStack([] {
    for (int depth : {65, MaxFilerNesting - 1}) {
      SCOPED_TRACE(depth);
      const std::string written = Image(NestedControls(depth).get());
      TMemoryStream stream;
      Fill(stream, written);
      TThing read(nullptr);
      stream.ReadComponent(&read);
      // Ownership stays flat after reading too: the root lists the whole chain, outermost control
      // first, so the last entry must be contained by the one before it.
      ASSERT_EQ(read.ComponentCount(), depth);
      EXPECT_EQ(static_cast<TControlLike*>(read.Components(depth - 1))->ContainedBy,
                read.Components(depth - 2));
      EXPECT_EQ(Image(&read), written);
    }
  });
  TMemoryStream tooDeep;
  // One control more than above: with the root this makes MaxFilerNesting + 1 levels, which the
  // writer has to refuse.
  EXPECT_THROW_MSG(tooDeep.WriteComponent(NestedControls(MaxFilerNesting).get()), EWriteError,
                   Format(SNestingTooDeep, {MaxFilerNesting}));
}

// An item holding a collection of items like itself, so that collections nest in collections.
class TNestItem : public TCollectionItem {
  QUORVEL_CLASS(TNestItem, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  TCollection* Inner() const noexcept { return FInner.get(); }
  // Copies the items into the collection this item already owns. The pointer from Inner stays the
  // same, and the caller keeps its own collection.
  void SetInner(TCollection* Value) { FInner->Assign(Value); }
  static void Published(TPublisher<TNestItem>& p) {
    p.Property("Inner", &TNestItem::Inner, &TNestItem::SetInner);
  }

 private:
  std::unique_ptr<TCollection> FInner = std::make_unique<TCollection>(TNestItem::StaticClass());
};

// The reader and the writer recurse into collections held by items: properties whose
// collections nest up to MaxValueNesting deep read and write, one level more raises.
TEST_F(ComponentStream, CollectionsNestUpToTheValueLimit) {
  // Writes only the item's properties, without signature or class name, so the result can be
  // compared with the image built by hand below.
  auto propertiesOf = [](TNestItem& Item) {
    TMemoryStream stream;
    TWriter writer(&stream, 4096);
    writer.WriteProperties(&Item);
    writer.FlushBuffer();
    return Contents(stream);
  };
  for (int collections : {MaxValueNesting, MaxValueNesting + 1}) {
    SCOPED_TRACE(collections);
    TNestItem root(nullptr);
    TNestItem* innermost = &root;
    std::string image;
    // Starts at 1 because the root item already brings the first collection. Each step adds one
    // item, whose own Inner is the next level, and the matching bytes: the name, the collection
    // tag 0x0E and 0x01 for the start of an item.
    for (int i = 1; i < collections; ++i) {
      innermost = static_cast<TNestItem*>(innermost->Inner()->Add());
      image += "\x05Inner\x0E\x01";
    }
    // The innermost collection is empty, so 0x00 follows its tag at once. Each of the collections
    // - 1 items then needs two zero bytes, one ending its properties and one ending the collection
    // around it. For two collections that makes two closing bytes.
    image += std::string("\x05Inner\x0E\x00", 8) + std::string(2 * (collections - 1), '\0');
    TMemoryStream stream;
    Fill(stream, image);
    TReader reader(&stream, 4096);
    TNestItem read(nullptr);
    if (collections <= MaxValueNesting) {
      EXPECT_EQ(propertiesOf(root), image);
      // A single call reads the whole image, since the root item has one property and the rest is
      // nested inside it.
      reader.ReadProperty(&read);
      EXPECT_EQ(propertiesOf(read), image);
    } else {
      const std::string tooDeep = Format(SNestingTooDeep, {MaxValueNesting});
      EXPECT_THROW_MSG(propertiesOf(root), EWriteError, tooDeep);
      EXPECT_THROW_MSG(reader.ReadProperty(&read), EReadError, tooDeep);
    }
  }
}

TEST_F(ComponentStream, NestingBeyondTheLimitRaisesInsteadOfExhaustingTheStack) {
  std::string image = "TPF0";
  // Each 9 bytes are a class name with its length, an empty component name and an empty property
  // list. No child list is closed, so each component lies inside the one before. The image also
  // breaks off early, so the expected message proves that the depth is checked before the data
  // runs out.
  for (int i = 0; i < MaxFilerNesting + 5; ++i) image += std::string("\x06TThing\x00\x00", 9);
  TMemoryStream stream;
  Fill(stream, image);
  TThing target(nullptr);
  EXPECT_THROW_MSG(stream.ReadComponent(&target), EReadError,
                   Format(SNestingTooDeep, {MaxFilerNesting}));
  EXPECT_EQ(target.ComponentCount(), 0);
}

}  // namespace
