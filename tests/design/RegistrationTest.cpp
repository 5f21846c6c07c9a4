//===- tests/design/RegistrationTest.cpp - The property editor and the package resources -===//
#include <gtest/gtest.h>

#include <cstring>

#include "Trcolled.h"
#include "TreecollDesign.h"
#include "support/Backends.h"

namespace {

using namespace host;
using testing_forms::BackendTest;
using Trcolled::TTreeCollEdit;
using Treecoll::TTreeCollection;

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

class TQuietDesigner : public TFormDesigner {
  QUORVEL_CLASS(TQuietDesigner, TFormDesigner)

 public:
  void Modified() override {}
  void SelectComponent(TPersistent*) override {}
  std::vector<TPersistent*> GetSelections() override { return {}; }
};

std::vector<TTreeCollEdit*> Windows() {
  std::vector<TTreeCollEdit*> found;
  for (int i = 0; i < Application()->ComponentCount(); ++i) {
    if (auto* w = As<TTreeCollEdit>(Application()->Components(i))) found.push_back(w);
  }
  return found;
}

class TreeCollectionPropEdit : public BackendTest {
 protected:
  void TearDown() override {
    for (TTreeCollEdit* w : Windows()) delete w;
    BackendTest::TearDown();
  }
  // The editor as the property inspector makes it for `Property` of the holder.
  std::unique_ptr<Treecoll::TTreeCollectionPropEdit> EditorFor(const char* Property) {
    auto editor = std::make_unique<Treecoll::TTreeCollectionPropEdit>(&Designer);
    editor->SetPropEntry(0, &Holder, GetPropInfo(&Holder, Property));
    return editor;
  }

  TQuietDesigner Designer;
  TTreeHolder Holder{nullptr};
};
RUN_ON_BOTH_WIDGET_SETS(TreeCollectionPropEdit);

TEST_P(TreeCollectionPropEdit, ShowsAFixedTextAndOffersTheDialogButton) {
  auto editor = EditorFor("Tree");
  EXPECT_EQ(editor->GetValue(), "(None)");
  TSubNode node(nullptr);
  Holder.FTree = &node;
  EXPECT_EQ(editor->GetValue(), "(TTreeCollection)") << "whatever the node's class";
  EXPECT_EQ(editor->GetAttributes(), TPropertyAttributes{TPropertyAttribute::paDialog});
  EXPECT_EQ(editor->GetAttributes().Bits(), 4u);
}

TEST_P(TreeCollectionPropEdit, EditOpensTheWindowOnTheTreeWithTheDesigner) {
  TTreeCollection tree(nullptr);
  new TSubNode(&tree);
  Holder.FTree = &tree;
  EditorFor("Tree")->Edit();
  ASSERT_EQ(Windows().size(), 1u);
  TTreeCollEdit& w = *Windows().front();
  EXPECT_EQ(w.EditedTree(), &tree);
  EXPECT_EQ(w.Designer(), &Designer);
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.DeptList->Items().Get(0), "TSubNode");
}

TEST_P(TreeCollectionPropEdit, EditOpensNoWindowWithoutATreeOrForAnotherKind) {
  EditorFor("Tree")->Edit();
  EditorFor("Count")->Edit();
  EXPECT_TRUE(Windows().empty());
}

TEST(PackageResources, ThePaletteBitmapIsA24By24SixteenColourBitmap) {
  const Treecoll::TPackageResource* bitmap = Treecoll::FindPackageResource("trootcollection");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Name, "TROOTCOLLECTION");
  EXPECT_EQ(bitmap->Type, "BITMAP");
  const std::span<const uint8_t> b = bitmap->Data;
  auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24; };
  auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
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
  const uint8_t bottomLeft = b[118] >> 4;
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
