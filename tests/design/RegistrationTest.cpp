//===- tests/design/RegistrationTest.cpp - The property editor and the package resources -===//
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "Trcolled.h"
#include "TreecollDesign.h"
#include "host/classes/ByteOrder.h"
#include "support/Backends.h"
#include "support/EditorWindows.h"
#include "support/QuietDesigner.h"

namespace {

using namespace host;
using testing_forms::BackendTest;
using testing_forms::EditorWindows;
using testing_forms::TQuietDesigner;
using Trcolled::TTreeCollEdit;
using Treecoll::TTreeCollection;

// Checks what registering the tree unit gives a design environment: the property editor that the
// inspector's lookup finds, the text it shows, the window it opens, the palette entry and the
// package resources. The fixture registers the unit once per suite and fetches editors through the
// lookup, so most of its cases cover both the registration and the editor. Opened windows refer to
// the fixture's designer and must be gone before it is, so tear-down frees them first.
class TSubNode : public TTreeCollection {
  QUORVEL_CLASS(TSubNode, TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
};

// A component with a tree-typed property that may hold nothing, and a property of another kind.
class TTreeHolder : public TComponent {
  QUORVEL_CLASS(TTreeHolder, TComponent)

 public:
  using TComponent::TComponent;
  TTreeCollection* FTree = nullptr;
  int32_t FCount = 1;

  static void Published(TPublisher<TTreeHolder>& p) {
    p.Property("Tree", &TTreeHolder::FTree);
    p.Property("Count", &TTreeHolder::FCount);
  }
};

// The property editor as the design environment uses it: registered by `Register` and found
// by the property inspector's lookup.
class TreeCollectionPropEdit : public BackendTest {
 protected:
  static void SetUpTestSuite() { Treecoll::Register(); }
  void TearDown() override {
    for (TTreeCollEdit* w : EditorWindows()) delete w;
    BackendTest::TearDown();
  }
  // Each call replaces the stored editor, so a reference from an earlier call is dead. A missing
  // editor and one of another class both make the cast yield null. It throws because a fatal gtest
  // assertion cannot be used in a function that returns a value.
  TPropertyEditor& EditorFor(TPersistent* Instance, const char* Property) {
    Editor = CreatePropertyEditor(Instance, GetPropInfo(Instance, Property), &Designer);
    if (dynamic_cast<Treecoll::TTreeCollectionPropEdit*>(Editor.get()) == nullptr) {
      throw std::logic_error("the tree property editor was not found");
    }
    return *Editor;
  }

  TQuietDesigner Designer;
  TTreeHolder Holder{nullptr};
  // Declared last so that it is destroyed first, while the designer and the holder it was created
  // for still exist.
  std::unique_ptr<TPropertyEditor> Editor;
};
RUN_ON_BOTH_WIDGET_SETS(TreeCollectionPropEdit);

TEST_P(TreeCollectionPropEdit, ARootCollectionOnAFormShowsItsTreeAndOpensTheWindowOnIt) {
  TComponent form(nullptr);
  auto* root = new Treecoll::TRootCollection(&form);
  new TSubNode(root->Collection());
  TPropertyEditor& editor = EditorFor(root, "Collection");
  EXPECT_EQ(editor.GetValue(), "(TTreeCollection)");
  EXPECT_EQ(editor.GetAttributes(), TPropertyAttributes{TPropertyAttribute::paDialog});
  // A set holding only `paDialog` has the value 4, that is bit 2, which pins the numeric layout of
  // the attribute set too.
  EXPECT_EQ(editor.GetAttributes().Bits(), 4u);

  editor.Edit();
  ASSERT_EQ(EditorWindows().size(), 1u);
  TTreeCollEdit& w = *EditorWindows().front();
  EXPECT_EQ(w.EditedTree(), root->Collection());
  EXPECT_EQ(w.Designer(), &Designer);
  // With a designer the window is modeless, so `Edit` has already returned while the window is
  // still open.
  EXPECT_TRUE(w.Visible() && !w.Modal());
  EXPECT_EQ(w.DeptList->Items().Get(0), "TSubNode");
}

TEST_P(TreeCollectionPropEdit, APropertyWithoutATreeShowsNoneAndOpensNoWindow) {
  TPropertyEditor& editor = EditorFor(&Holder, "Tree");
  EXPECT_EQ(editor.GetValue(), "(None)");
  editor.Edit();
  EXPECT_TRUE(EditorWindows().empty());

  TSubNode node(nullptr);
  // The same editor must notice the new value, so it reads the property at each call rather than
  // when it is created.
  Holder.FTree = &node;
  EXPECT_EQ(editor.GetValue(), "(TTreeCollection)") << "whatever the node's class";
}

TEST_P(TreeCollectionPropEdit, EditOnAPropertyOfAnotherKindDoesNothing) {
  // Built by hand, because `EditorFor` throws when the lookup gives anything but the tree editor.
  Treecoll::TTreeCollectionPropEdit editor(&Designer);
  editor.SetPropEntry(0, &Holder, GetPropInfo(&Holder, "Count"));
  editor.Edit();
  EXPECT_TRUE(EditorWindows().empty());
}

TEST(Register, PutsTheRootCollectionOnTheQuorvelPage) {
  Treecoll::Register();
  const auto& pages = PalettePages();
  auto page = std::find_if(pages.begin(), pages.end(), [](auto& p) { return p.Name == "QUORVEL"; });
  ASSERT_NE(page, pages.end());
  // Compares the whole list, so a second entry for the class would fail, even when the fixture has
  // already called `Register` in the same process.
  EXPECT_EQ(page->Classes, std::vector<TComponentClass>{Treecoll::TRootCollection::StaticClass()});
  EXPECT_EQ(GetClass("TRootCollection"), Treecoll::TRootCollection::StaticClass());
  TTreeHolder holder(nullptr);
  EXPECT_EQ(GetEditorClass(GetPropInfo(&holder, "Tree"), TTreeHolder::StaticClass()).Class(),
            Treecoll::TTreeCollectionPropEdit::StaticClass())
      << "for every component class and property name";
}

TEST(PackageResources, ThePaletteBitmapIsA24By24SixteenColourBitmap) {
  const Treecoll::TPackageResource* bitmap = Treecoll::FindPackageResource("trootcollection");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Name, "TROOTCOLLECTION");
  EXPECT_EQ(bitmap->Type, "BITMAP");
  const std::span<const uint8_t> b = bitmap->Data;
  auto u32 = [&](size_t At) { return host::LoadLE32(&b[At]); };
  auto u16 = [&](size_t At) { return host::LoadLE16(&b[At]); };
  // Fatal, because the reads below index the data unchecked. The size is 118 bytes of headers and
  // colours plus 24 rows of 24 half-byte pixels: 118 + 24 * 12 = 406.
  ASSERT_EQ(b.size(), 406u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "BM");
  EXPECT_EQ(u32(2), 406u);
  EXPECT_EQ(u32(10), 118u) << "pixels after the headers and 16 colours";
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 24u);
  EXPECT_EQ(u32(22), 24u);
  EXPECT_EQ(u16(26), 1);
  EXPECT_EQ(u16(28), 4) << "bits per pixel";
  EXPECT_EQ(u32(30), 0u) << "not compressed";
  EXPECT_EQ(u32(46), 16u) << "colours used";
  // Bitmap rows are stored from the bottom up and the high half of a byte is the left pixel, so
  // the first pixel byte holds the bottom left corner.
  const uint8_t bottomLeft = b[118] >> 4;
  // The colour table starts after the 14-byte and 40-byte headers, with four bytes per entry:
  // index 7, for instance, would be read at 54 + 28 = 82.
  EXPECT_EQ(u32(54 + 4 * bottomLeft), 0xC0C0C0u) << "the transparent colour is the background";
}

TEST(PackageResources, TheDescriptionNamesBothClasses) {
  const Treecoll::TPackageResource* text = Treecoll::FindPackageResource("DESCRIPTION");
  ASSERT_NE(text, nullptr);
  const std::string description(text->Data.begin(), text->Data.end());
  EXPECT_NE(description.find("TTreeCollection"), std::string::npos);
  EXPECT_NE(description.find("TRootCollection"), std::string::npos);
  EXPECT_EQ(description.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(Treecoll::FindPackageResource("TTREECOLLECTION"), nullptr);
}

}  // namespace
