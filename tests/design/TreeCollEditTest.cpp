//===- tests/design/TreeCollEditTest.cpp - The tree editor window on both widget sets -===//
#include <gtest/gtest.h>

#include <stdexcept>

#include "Trcolled.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/forms/NoGui.h"
#include "support/Backends.h"
#include "support/EditorWindows.h"
#include "support/ExpectThrowMsg.h"

namespace {

using namespace host;
using testing_forms::BackendTest;
using testing_forms::EditorWindows;
using Trcolled::TTreeCollEdit;
using Treecoll::TTreeCollection;

// Drives the tree editor window on both widget sets, through simulated user input and through
// direct handler calls. A window lists the classes of the edited tree's direct children, and its
// buttons change the tree, rebuild the view and notify the designer, whose recorded calls the
// tests compare. The fixture opens modeless windows with its designer, or runs steps inside a
// modal run without one. Detached nodes belong to their window until it is freed, so the order in
// which windows, designer selection and trees go away matters throughout. The last tests do
// without the fixture and clean up after themselves.
#define NODE_CLASS(Name)                    \
  class Name : public TTreeCollection {     \
    QUORVEL_CLASS(Name, TTreeCollection)    \
                                            \
   public:                                  \
    using TTreeCollection::TTreeCollection; \
  }
NODE_CLASS(TNodeA);
NODE_CLASS(TNodeB);
NODE_CLASS(TUnregisteredNode);  // never registered with the class registry
#undef NODE_CLASS

// Reports itself as a flat list, which makes the window disable "Add as Child".
class TFlatList : public TTreeCollection {
  QUORVEL_CLASS(TFlatList, TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;
  bool IsList() override { return true; }
};

// Counts its live instances, to show that detached nodes are freed exactly once.
class TCounted : public TTreeCollection {
  QUORVEL_CLASS(TCounted, TTreeCollection)

 public:
  explicit TCounted(TTreeCollection* ACollection) : TTreeCollection(ACollection) { ++gLive; }
  ~TCounted() override { --gLive; }
  // Shared by all tests in the process, so a test that leaves an instance alive would spoil the
  // counts of a later one.
  static inline int gLive = 0;
};

// Keeps every selection request in order, and separately the current selection. The window asks
// for the latter when it is freed, to decide which detached nodes must live on, so tests also set
// it directly.
class TRecordingDesigner : public TFormDesigner {
  QUORVEL_CLASS(TRecordingDesigner, TFormDesigner)

 public:
  void Modified() override { ++Modifications; }
  void SelectComponent(TPersistent* Instance) override {
    Requests.push_back(Instance);
    Selection = Instance;
  }
  std::vector<TPersistent*> GetSelections() override {
    return Selection != nullptr ? std::vector<TPersistent*>{Selection}
                                : std::vector<TPersistent*>{};
  }

  int Modifications = 0;
  std::vector<TPersistent*> Requests;
  TPersistent* Selection = nullptr;
};

// The view as an outline: one line per view node, indented two spaces per level.
std::vector<std::string> Outline(TTreeView& View) {
  std::vector<std::string> lines;
  // `GetNext` goes through the view in display order, children before the next sibling, so one
  // loop covers all levels without recursion.
  for (TTreeNode* n = View.Items().GetFirstNode(); n != nullptr; n = n->GetNext()) {
    lines.push_back(std::string(2 * static_cast<size_t>(n->Level()), ' ') + n->Text());
  }
  return lines;
}

// Matches by node identity, since several nodes can show the same text. The result is null for a
// node that is not shown, and callers look it up afresh after an add because that rebuilds the
// view.
TTreeNode* ViewNodeOf(TTreeView& View, const TTreeCollection* Node) {
  for (TTreeNode* n = View.Items().GetFirstNode(); n != nullptr; n = n->GetNext()) {
    if (n->Data() == Node) return n;
  }
  return nullptr;
}

class EditorWindow : public BackendTest {
 protected:
  static void SetUpTestSuite() {
    // An add finds the class by its name in the registry, so each class that a test adds through a
    // window must be listed here.
    RegisterClasses({TNodeA::StaticClass(), TNodeB::StaticClass(), TFlatList::StaticClass(),
                     TCounted::StaticClass()});
  }
  void SetUp() override {
    BackendTest::SetUp();
    // At this density `Scaled` returns its argument unchanged, so the designed numbers are checked
    // directly. `TearDown` puts 96 back for the tests that follow.
    if (!OnQt()) NoGuiWidgetSet().SetScreen(120, 1280, 1024);  // the table's own density
  }
  void TearDown() override {
    // Selecting a view node made it the designer's selection, and a window leaves a detached
    // subtree alive while the designer holds a node of it. This has to come before the windows are
    // deleted.
    Designer.Selection = nullptr;  // so that the windows free every node they detached
    for (TTreeCollEdit* w : EditorWindows()) delete w;
    NoGuiWidgetSet().SetScreen(96, 1280, 1024);
    BackendTest::TearDown();
  }

  // Opens a window with the designer, as the property editor does.
  TTreeCollEdit& Open(TTreeCollection& Tree) {
    Trcolled::EditTreeCollection(&Tree, &Designer);
    Settle();
    // The newest window is the last one, so this is right also when a test opens several.
    return *EditorWindows().back();
  }
  // Runs `Steps` inside the modal run of a window opened without a designer.
  void OpenModal(TTreeCollection& Tree, std::function<void(TTreeCollEdit&)> Steps) {
    // Posted before the window is opened, because the call below does not return until the modal
    // run ends. `Steps` must therefore end the run itself, by closing the window or destroying its
    // tree.
    Set().Post([this, Steps] {
      Settle();
      Steps(*EditorWindows().back());
    });
    Trcolled::EditTreeCollection(&Tree, nullptr);
  }
  // Converts a size designed at 120 pixels per inch to the screen's density: 450 becomes 450 * 96
  // / 120 = 360 at 96.
  int32_t Scaled(int32_t Value) { return MulDiv(Value, ScreenPixelsPerInch(), 120); }

  TRecordingDesigner Designer;
  // Destroyed after `TearDown` has deleted the windows and before the designer, and it takes the
  // nodes still attached to it along.
  TTreeCollection Root{nullptr};
};
RUN_ON_BOTH_WIDGET_SETS(EditorWindow);

TEST_P(EditorWindow, OpensWithTheClassesOfTheDirectChildrenAndShowsTheWholeTree) {
  auto* first = new TNodeA(&Root);
  (new TNodeA(new TNodeB(first)))->SetCaption("deep");
  new TNodeA(&Root);
  new TNodeB(&Root);
  TTreeCollEdit& w = Open(Root);

  EXPECT_EQ(w.Caption(), "Editing TTreeCollection");
  // One entry per direct child, so equal classes are repeated and the two nested nodes add
  // nothing.
  EXPECT_EQ(w.DeptList->Items().Text(), "TNodeA\r\nTNodeA\r\nTNodeB\r\n");
  // The view shows class names: the node captioned "deep" is the `TNodeA` on the third level.
  EXPECT_EQ(Outline(*w.DeptsTree),
            (std::vector<std::string>{"TNodeA", "  TNodeB", "    TNodeA", "TNodeA", "TNodeB"}));
  EXPECT_EQ(w.DeptsTree->Items().GetFirstNode()->Data(), first);
  EXPECT_EQ(w.EditedTree(), &Root);
  EXPECT_EQ(w.Designer(), &Designer);
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(w.Modal());
  EXPECT_TRUE(w.Button2->Enabled());
  EXPECT_EQ(w.FindComponent("Closebtn"), w.Closebtn);
  EXPECT_EQ(GetObjectProp(&w, GetPropInfo(&w, "DeptsTree")), w.DeptsTree) << "published";

  new TNodeB(&Root);  // a change made elsewhere: neither the list nor the view follows
  w.DeptList->SetItemIndex(0);
  w.AddClick(w.Add);
  EXPECT_EQ(w.DeptList->Items().GetCount(), 3);
  // Three nodes at first, one added behind the window's back and one by the click make five. The
  // class list is filled on opening only and stays at three.
  EXPECT_EQ(w.DeptsTree->Items().TopLevelCount(), 5) << "rebuilt after an add of its own";
}

TEST_P(EditorWindow, AnEmptyTreeOpensWithAnEmptyListAndTheAddButtonsAddNothing) {
  TTreeCollEdit& w = Open(Root);
  EXPECT_EQ(w.DeptList->Items().GetCount(), 0);
  User().Click(*w.Add);
  User().Click(*w.Button2);
  EXPECT_EQ(Root.GetCount(), 0);
  // One notice for each of the two clicks, although neither had a class to add.
  EXPECT_EQ(Designer.Modifications, 2) << "the notice is sent all the same";
}

TEST_P(EditorWindow, AddAppendsToTheEditedTreeOrBesideTheSelectionCaptionedByClass) {
  auto* a = new TNodeA(&Root);
  auto* ab = new TNodeB(a);
  new TNodeB(&Root);
  TTreeCollEdit& w = Open(Root);

  User().Select(*w.DeptList, 0);
  User().Click(*w.Add);
  // With nothing selected in the view the new node goes to the end of the edited tree itself,
  // after the two existing children.
  ASSERT_EQ(Root.GetCount(), 3);
  EXPECT_EQ(Root.GetItem(2)->ClassName(), "TNodeA");
  EXPECT_EQ(Root.GetItem(2)->GetCaption(), "TNodeA");

  // This node is on the second level, so the add must go to its parent `a` and leave the root's
  // count at three.
  User().Select(*w.DeptsTree, *ViewNodeOf(*w.DeptsTree, ab));
  User().Select(*w.DeptList, 1);
  User().Click(*w.Add);
  ASSERT_EQ(a->GetCount(), 2) << "a sibling at the end of the selected node's parent";
  EXPECT_EQ(a->GetItem(1)->ClassName(), "TNodeB");
  EXPECT_EQ(a->GetItem(1)->GetCaption(), "TNodeB");
  EXPECT_EQ(Root.GetCount(), 3);

  EXPECT_EQ(w.DeptsTree->Selected(), nullptr) << "the rebuilt view has no selection";
  EXPECT_EQ(Outline(*w.DeptsTree),
            (std::vector<std::string>{"TNodeA", "  TNodeB", "  TNodeB", "TNodeB", "TNodeA"}));
  EXPECT_EQ(Designer.Modifications, 2);
}

TEST_P(EditorWindow, AddAsChildAppendsBelowTheSelectionOrActsLikeAdd) {
  new TNodeA(&Root);
  auto* b = new TNodeB(&Root);
  TTreeCollEdit& w = Open(Root);

  User().Select(*w.DeptsTree, *ViewNodeOf(*w.DeptsTree, b));
  User().Select(*w.DeptList, 0);
  User().Click(*w.Button2);
  ASSERT_EQ(b->GetCount(), 1);
  EXPECT_EQ(b->GetItem(0)->GetCaption(), "TNodeA");

  // The class list keeps its selected entry, so `TNodeA` is added again, but with no view node
  // selected it goes below the root.
  User().Click(*w.Button2);  // the rebuild took the selection away
  ASSERT_EQ(Root.GetCount(), 3);
  EXPECT_EQ(Root.GetItem(2)->ClassName(), "TNodeA");
}

TEST_P(EditorWindow, ADoubleClickOnAClassAdds) {
  new TNodeA(&Root);
  new TNodeB(&Root);
  TTreeCollEdit& w = Open(Root);
  User().DoubleClick(*w.DeptList, 1);
  ASSERT_EQ(Root.GetCount(), 3);
  EXPECT_EQ(Root.GetItem(2)->ClassName(), "TNodeB");
  // The double click counts as a single add with a single notice.
  EXPECT_EQ(Designer.Modifications, 1);
}

TEST_P(EditorWindow, DeleteDetachesTheSelectedNodeWithItsSubtree) {
  auto* a = new TNodeA(&Root);
  new TNodeB(a);
  new TNodeB(&Root);
  TTreeCollEdit& w = Open(Root);

  User().Click(*w.Button1);  // nothing selected: only the notice
  EXPECT_EQ(Root.GetCount(), 2);
  User().Select(*w.DeptsTree, *ViewNodeOf(*w.DeptsTree, a));
  User().Click(*w.Button1);
  // Detached but not destroyed: the node keeps its own child and waits for the window to be freed.
  EXPECT_EQ(a->GetCollection(), nullptr);
  EXPECT_EQ(a->GetCount(), 1);
  EXPECT_EQ(Root.GetCount(), 1);
  EXPECT_EQ(Outline(*w.DeptsTree), std::vector<std::string>{"TNodeB"});
  // Two clicks give two notices, the first of them without any change to the tree.
  EXPECT_EQ(Designer.Modifications, 2);
}

TEST_P(EditorWindow, SelectingAViewNodeMakesItsNodeTheDesignersSelection) {
  auto* a = new TNodeA(&Root);
  auto* b = new TNodeB(&Root);
  TTreeCollEdit& w = Open(Root);
  User().Select(*w.DeptsTree, *ViewNodeOf(*w.DeptsTree, b));
  EXPECT_EQ(Designer.Requests, std::vector<TPersistent*>{b});

  // The handler ignores a node that is not the view's selection, and null too, so the number of
  // requests stays at one.
  w.DeptsTreeChange(w.DeptsTree, ViewNodeOf(*w.DeptsTree, a));  // not the selection
  w.DeptsTreeChange(w.DeptsTree, nullptr);
  EXPECT_EQ(Designer.Requests.size(), 1u);
}

TEST_P(EditorWindow, AFlatListKeepsAddAsChildDisabled) {
  // This list dies at the end of the test, before `TearDown` deletes the window. That works
  // because destroying a tree makes its window let go of it.
  TFlatList list(nullptr);
  auto* a = new TNodeA(&list);
  TTreeCollEdit& w = Open(list);
  EXPECT_FALSE(w.Button2->Enabled());
  User().Select(*w.DeptsTree, *ViewNodeOf(*w.DeptsTree, a));
  User().Select(*w.DeptList, 0);
  User().Click(*w.Button2);
  EXPECT_EQ(a->GetCount(), 0);
  // A disabled button does not run its handler, so not even the notice is sent, unlike a click
  // that finds nothing to add.
  EXPECT_EQ(Designer.Modifications, 0);
  // Plain "Add" puts the node beside the selected one, which is still the flat list itself and
  // hence allowed.
  User().Click(*w.Add);
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_P(EditorWindow, TheFirstHeaderSectionSetsTheTreeViewsWidthAndTheSecondNothing) {
  TTreeCollEdit& w = Open(Root);
  // The width comes from the header section and not from the view's own designed width, so this is
  // the base for all the sums below.
  const int32_t start = Scaled(206);
  EXPECT_EQ(w.Header1->SectionWidth(0), start);
  EXPECT_EQ(w.DeptsTree->Width(), start) << "as wide as the first section, not 255";

  User().DragSectionEdge(*w.Header1, 0, 30);
  EXPECT_EQ(w.Header1->SectionWidth(0), start + 30);
  EXPECT_EQ(w.DeptsTree->Width(), start + 30);
  EXPECT_EQ(w.DeptList->Left(), start + 30) << "the list fills the rest";
  EXPECT_EQ(w.DeptList->Width(), w.ClientWidth() - start - 30);

  // The second section changes its own width only; the view stays where the first drag left it.
  User().DragSectionEdge(*w.Header1, 1, -40);
  EXPECT_EQ(w.Header1->SectionWidth(1), Scaled(144) - 40);
  EXPECT_EQ(w.DeptsTree->Width(), start + 30);
}

TEST_P(EditorWindow, TheWindowIsLaidOutAsDesigned) {
  TTreeCollEdit& w = Open(Root);
  auto s = [this](int32_t v) { return Scaled(v); };
  const int32_t width = s(450), height = s(313);
  EXPECT_EQ(w.ClientWidth(), width);
  EXPECT_EQ(w.ClientHeight(), height);
  // Compared only where the widget set can report what is really on the screen.
  if (auto shown = User().Shown(w)) {
    EXPECT_EQ(shown->Width, width);
    EXPECT_EQ(shown->Height, height);
  }
  EXPECT_EQ(w.BorderStyle(), TFormBorderStyle::bsToolWindow);
  EXPECT_EQ(w.FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_EQ(w.Position(), TPosition::poScreenCenter);
  // Centred on the screen: with a width of 1280 and a density of 120, (1280 - 450) / 2 = 415.
  EXPECT_EQ(w.Left(), (Set().ScreenWidth() - width) / 2);
  EXPECT_EQ(w.Color(), clBtnFace);
  EXPECT_EQ(w.Font(), (TFont{"MS Sans Serif", s(14)}));

  // The aligned controls: the header on top, the panel at the bottom, the tree view on the
  // left as wide as the first section, the list filling the rest. At 120 pixels per inch
  // these are the designed 0,0 450x31; 0,262 450x51; 0,31 206x231; 206,31 244x231.
  const int32_t middle = height - s(31) - s(51);
  EXPECT_EQ(w.Header1->BoundsRect(), (TBounds{0, 0, width, s(31)}));
  EXPECT_EQ(w.Panel1->BoundsRect(), (TBounds{0, height - s(51), width, s(51)}));
  // The middle height is what header and panel leave over, not a scaled 231. Rounding each part to
  // the nearest pixel at 96 pixels per inch gives 250 - 25 - 41 = 184, whereas 231 alone would
  // give 185.
  EXPECT_EQ(w.DeptsTree->BoundsRect(), (TBounds{0, s(31), s(206), middle}));
  EXPECT_EQ(w.DeptList->BoundsRect(), (TBounds{s(206), s(31), width - s(206), middle}));
  EXPECT_EQ(w.Add->BoundsRect(), (TBounds{s(4), s(7), s(83), s(31)}));
  EXPECT_EQ(w.Button2->BoundsRect(), (TBounds{s(96), s(7), s(111), s(31)}));
  EXPECT_EQ(w.Button1->BoundsRect(), (TBounds{s(214), s(7), s(111), s(31)}));
  EXPECT_EQ(w.Closebtn->BoundsRect(), (TBounds{s(331), s(7), s(111), s(31)}));

  EXPECT_EQ(w.Header1->Sections().size(), 2u);
  EXPECT_EQ(w.Header1->Sections()[0].Text, "TreeCollection");
  EXPECT_EQ(w.Header1->Sections()[1].Text, "Available classes for addition");
  EXPECT_EQ(w.Header1->SectionWidth(1), s(144));
  EXPECT_TRUE(w.Header1->AllowResize());
  EXPECT_FALSE(w.DeptsTree->HideSelection());
  // The indent is the same number at each density, while the item height below is scaled.
  EXPECT_EQ(w.DeptsTree->Indent(), 19);
  EXPECT_EQ(w.DeptList->ItemHeight(), s(16));
  EXPECT_EQ(w.Panel1->Caption(), "");
  EXPECT_EQ(w.Add->Caption(), "Add");
  EXPECT_EQ(w.Button2->Caption(), "Add as Child");
  EXPECT_EQ(w.Button1->Caption(), "Delete");
  EXPECT_EQ(w.Closebtn->Caption(), "Close");

  // Tab order counts per parent, so the numbers 0 to 3 occur twice: once for the controls on the
  // form and once for the buttons on the panel.
  struct TOrder {
    TControl* Control;
    int32_t TabOrder;
  } orders[] = {{w.DeptsTree, 0}, {w.DeptList, 1}, {w.Panel1, 2},  {w.Header1, 3},
                {w.Add, 0},       {w.Button2, 1},  {w.Button1, 2}, {w.Closebtn, 3}};
  for (const TOrder& o : orders) EXPECT_EQ(o.Control->TabOrder(), o.TabOrder) << o.Control->Name();
  for (const TOrder& o : orders) {
    if (auto shown = User().Shown(*o.Control)) {
      EXPECT_EQ(*shown, o.Control->BoundsRect()) << o.Control->Name();
    }
  }
}

TEST_P(EditorWindow, TheLayoutBindsTheHandlersByTheNamesOfThePublishedMethods) {
  TTreeCollEdit& w = Open(Root);
  const struct {
    TObject* Control;
    const char* Event;
    const char* Handler;
  } rows[] = {{&w, "OnCreate", "FormCreate"},
              {w.DeptsTree, "OnChange", "DeptsTreeChange"},
              {w.DeptList, "OnDblClick", "DeptListDblClick"},
              {w.Add, "OnClick", "AddClick"},
              {w.Button2, "OnClick", "Button2Click"},
              {w.Button1, "OnClick", "Button1Click"},
              {w.Closebtn, "OnClick", "ClosebtnClick"},
              {w.Header1, "OnSized", "Header1Sized"}};
  // Checks each binding in both directions: the code address gives the name and the name gives the
  // address. The layout refers to handlers by name, so renaming a method in the class alone would
  // break its binding.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Handler);
    const TMethodRef bound = GetMethodProp(row.Control, GetPropInfo(row.Control, row.Event));
    EXPECT_EQ(bound.Data, static_cast<void*>(&w));
    EXPECT_EQ(MethodName(w.ClassType(), bound.Code), row.Handler);
    EXPECT_EQ(bound.Code, MethodAddress(w.ClassType(), row.Handler));
  }
  EXPECT_EQ(w.Add->OnClick, TNotifyEvent::Bind<&TTreeCollEdit::AddClick>(&w));
}

TEST_P(EditorWindow, WithoutADesignerTheCallReturnsOnlyAfterTheWindowClosedAndWasFreed) {
  new TNodeA(&Root);
  bool wasModal = false;
  // The state is noted inside the run and checked after it, because the window no longer exists
  // once the call returns.
  OpenModal(Root, [&](TTreeCollEdit& w) {
    wasModal = w.Visible() && w.Modal() && w.Designer() == nullptr;
    User().Select(*w.DeptList, 0);
    User().Click(*w.Add);
    User().Click(*w.Closebtn);
  });
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(Root.GetCount(), 2);
  EXPECT_TRUE(EditorWindows().empty());

  // This task takes the place of the steps and throws inside the modal run, so the error has to
  // pass through the opening call, which must still free its window.
  Set().Post([] { throw std::runtime_error("from the modal run"); });
  EXPECT_THROW(Trcolled::EditTreeCollection(&Root, nullptr), std::runtime_error);
  EXPECT_TRUE(EditorWindows().empty()) << "freed also when an error leaves the run";
}

TEST_P(EditorWindow, WithADesignerEachCallOpensAnotherWindowThatCloseOnlyHides) {
  TTreeCollEdit& first = Open(Root);
  TTreeCollEdit& second = Open(Root);
  EXPECT_NE(&first, &second);
  EXPECT_TRUE(first.Visible() && second.Visible());
  User().Click(*first.Closebtn);
  EXPECT_FALSE(first.Visible());
  EXPECT_EQ(EditorWindows().size(), 2u) << "hidden, not freed";
}

TEST_P(EditorWindow, AnAddThatFailsChangesNothingAndSendsNoNotice) {
  // The window takes its class list from the children, so this class is offered although the
  // registry cannot find it, and the add fails at the lookup.
  new TUnregisteredNode(&Root);
  TTreeCollEdit& w = Open(Root);
  w.DeptList->SetItemIndex(0);
  EXPECT_THROW_MSG(w.AddClick(w.Add), Treecoll::ETreeCollectionError,
                   Format(SClassNotFound, {"TUnregisteredNode"}));
  EXPECT_EQ(Root.GetCount(), 1);
  EXPECT_EQ(Root.GetUpdateCount(), 0) << "the batch was closed";
  EXPECT_EQ(Designer.Modifications, 0);

  User().Click(*w.Add);  // from the user, the error is shown
  // Just one text: the direct call above passed its exception on to the caller and showed no box.
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{Format(SClassNotFound, {"TUnregisteredNode"})});
  EXPECT_EQ(Designer.Modifications, 0);
}

TEST_P(EditorWindow, AnErrorOfAChangeHandlerWhenTheAddsBatchClosesReachesTheCaller) {
  // Raises only for the report of a closed batch: the one of b, the target of "add as child",
  // when the window's batch on it ends.
  struct TRaiser {
    void OnChange(TTreeCollection* Item) {
      // The update count is above zero while a batch is open, so changes reported during the add
      // pass and only the report at its end raises.
      if (Item->GetUpdateCount() == 0) throw std::runtime_error("handler failed");
    }
  } raiser;
  auto* b = new TNodeB(&Root);
  TTreeCollEdit& w = Open(Root);
  // The handler sits on the root but hears of the batch on `b`, so changes below a node are
  // reported upwards.
  Root.SetonChange(Treecoll::TTreeCollectionOnChange::Bind<&TRaiser::OnChange>(&raiser));
  User().Select(*w.DeptsTree, *ViewNodeOf(*w.DeptsTree, b));
  User().Select(*w.DeptList, 0);
  EXPECT_THROW_MSG(w.Button2Click(w.Button2), std::runtime_error, "handler failed");
  // The error comes after the insertion, so the new node stays in the tree; an add that fails at
  // the class lookup leaves nothing behind.
  EXPECT_EQ(b->GetCount(), 1);
  EXPECT_EQ(b->GetUpdateCount(), 0) << "the batch was closed";

  // Needs no new selection: the error left the view as it was, with `b` selected, so the second
  // node goes below `b` as well.
  User().Click(*w.Button2);  // from the user, the error is shown
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"handler failed"});
  EXPECT_EQ(b->GetCount(), 2);
  EXPECT_EQ(b->GetUpdateCount(), 0);
  // The raiser is a local object and the root outlives it, so the handler must be taken off before
  // the test returns.
  Root.SetonChange({});
}

TEST_P(EditorWindow, AWindowWhoseTreeIsDestroyedIsEmptiedAndClosedAndTouchesItNoMore) {
  auto* tree = new TTreeCollection(nullptr);
  new TNodeA(new TNodeA(tree));
  TTreeCollEdit& w = Open(*tree);
  auto* held = new TNodeB(&Root);
  auto* gone = new TNodeA(held);
  new TNodeB(&Root);
  TTreeCollEdit& other = Open(Root);

  // The notice has to come before the deletion, while the windows can still compare their nodes
  // with the tree.
  Trcolled::TreeCollectionDestroying(tree);
  delete tree;
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(w.EditedTree(), nullptr);
  EXPECT_EQ(w.DeptsTree->Items().Count(), 0);
  EXPECT_EQ(w.DeptList->Items().GetCount(), 0);
  EXPECT_FALSE(w.Add->Enabled());
  // The emptied window still exists, so its handlers can be called. They must do nothing now that
  // there is no edited tree.
  w.DeptList->SetItemIndex(0);
  w.AddClick(w.Add);
  w.Button2Click(w.Button2);
  w.Button1Click(w.Button1);
  EXPECT_EQ(Outline(*other.DeptsTree), (std::vector<std::string>{"TNodeB", "  TNodeA", "TNodeB"}))
      << "not touched";

  // Only the part of the view below this node goes. The window stays open on its tree, and the add
  // that follows shows that it still works.
  Trcolled::TreeCollectionDestroying(gone);  // a node inside the edited tree
  delete gone;
  EXPECT_EQ(Outline(*other.DeptsTree), (std::vector<std::string>{"TNodeB", "TNodeB"}));
  User().Select(*other.DeptsTree, *ViewNodeOf(*other.DeptsTree, held));
  User().Select(*other.DeptList, 0);
  User().Click(*other.Button2);
  EXPECT_EQ(held->GetCount(), 1);
}

TEST_P(EditorWindow, DestroyingOrClearingTreesTellsTheWindowsByItself) {
  auto* tree = new TTreeCollection(nullptr);
  auto* a = new TNodeA(tree);
  new TNodeB(a);
  TTreeCollEdit& below = Open(*a);  // edits a node below `tree`
  auto* b = new TNodeB(&Root);
  auto* c = new TNodeA(b);
  new TNodeB(c);
  new TNodeA(&Root);
  TTreeCollEdit& w = Open(Root);

  // The window edits `a`, which goes down with its parent, so windows must be told about each
  // destroyed node and not only about the top one.
  delete tree;  // no explicit notice: the tree unit tells the windows
  EXPECT_EQ(below.EditedTree(), nullptr);
  EXPECT_EQ(below.DeptsTree->Items().Count(), 0);

  c->Clear();  // the view drops what Clear destroys
  EXPECT_EQ(Outline(*w.DeptsTree), (std::vector<std::string>{"TNodeB", "  TNodeA", "TNodeA"}));
  // By the time `c` is destroyed it has no parent left, so the window has to find it by what the
  // view shows and not by its place in the tree.
  b->DeleteItem(c);  // detached before it is destroyed, yet still shown until then
  EXPECT_EQ(Outline(*w.DeptsTree), (std::vector<std::string>{"TNodeB", "TNodeA"}));
  Root.Clear();
  EXPECT_EQ(w.DeptsTree->Items().Count(), 0);
  EXPECT_EQ(w.EditedTree(), &Root);  // its own children went, the tree stays
}

TEST_P(EditorWindow, AModalWindowWhoseTreeIsDestroyedEndsItsRun) {
  auto* tree = new TTreeCollection(nullptr);
  new TNodeA(tree);
  // Nobody clicks "Close" here: that this call returns at all shows that losing the tree ended the
  // run.
  OpenModal(*tree, [&](TTreeCollEdit&) {
    Trcolled::TreeCollectionDestroying(tree);
    delete tree;
  });
  EXPECT_TRUE(EditorWindows().empty());
}

TEST_P(EditorWindow, DetachedNodesAreFreedWithTheirWindowUnlessTheDesignerHoldsOne) {
  for (int i = 0; i < 2; ++i) new TCounted(new TCounted(&Root));
  OpenModal(Root, [&](TTreeCollEdit& w) {
    for (int i = 0; i < 2; ++i) {
      // The view is rebuilt after each deletion, so its first node is the next subtree. Two passes
      // detach all four nodes, which stay alive until the window goes.
      User().Select(*w.DeptsTree, *w.DeptsTree->Items().GetFirstNode());
      User().Click(*w.Button1);
    }
    User().Click(*w.Closebtn);
  });
  EXPECT_EQ(Root.GetCount(), 0);
  EXPECT_EQ(TCounted::gLive, 0) << "freed with the modal window";

  auto* kept = new TCounted(&Root);
  auto* keptChild = new TCounted(kept);
  auto* freed = new TCounted(&Root);
  TTreeCollEdit& w = Open(Root);
  for (TCounted* node : {kept, freed}) {
    User().Select(*w.DeptsTree, *ViewNodeOf(*w.DeptsTree, node));
    User().Click(*w.Button1);
  }
  // The deletions left `freed` as the designer's selection. Moving it to a child, not to the
  // detached node itself, shows that the window looks through the whole subtree before freeing it.
  Designer.Selection = keptChild;  // the inspector still shows a node of one detached subtree
  delete &w;
  EXPECT_EQ(TCounted::gLive, 2) << "the held subtree lives on";
  EXPECT_EQ(keptChild->GetCollection(), kept);
  // The window gave the held subtree up, so the test must free it; the child goes with its parent.
  delete kept;
  EXPECT_EQ(TCounted::gLive, 0);
}

TEST(EditTreeCollection, AChainOfAMillionNodesIsShownWithoutRecursion) {
  SetWidgetSet(nullptr);
  TRecordingDesigner designer;
  TTreeCollection root(nullptr);
  TTreeCollection* node = &root;
  constexpr int kDepth = 1'000'000;
  // Each node becomes the only child of the one before, so the depth equals the count and one
  // stack frame per level could exhaust the stack.
  for (int i = 0; i < kDepth; ++i) node = new TNodeA(node);
  Trcolled::EditTreeCollection(&root, &designer);
  // There is no fixture to free the window. Declared after the designer and the root, it is
  // destroyed before them.
  std::unique_ptr<TTreeCollEdit> w(EditorWindows().back());
  EXPECT_EQ(w->DeptsTree->Items().Count(), kDepth);
  EXPECT_EQ(w->DeptList->Items().GetCount(), 1);
  w->DeptsTree->SetSelected(w->DeptsTree->Items().GetFirstNode());
  w->Button1Click(w->Button1);  // detaches the whole chain
  EXPECT_EQ(root.GetCount(), 0);
  // Selecting the first node had made it the designer's selection, which would keep the chain
  // alive. Freeing it with the window also puts the destruction of a very deep tree to the test.
  designer.Selection = nullptr;  // so that the window frees the chain with itself
}

TEST(EditTreeCollection, AModalWindowOnTheNoGuiWidgetSetSaysHowToChooseTheQtOne) {
  SetWidgetSet(nullptr);
  TTreeCollection root(nullptr);
  try {
    Trcolled::EditTreeCollection(&root, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_NE(std::string(e.what()).find("host::qt::UseQtWidgetSet()"), std::string::npos)
        << e.what();
  }
  // The window was not left behind when the modal run was refused.
  EXPECT_TRUE(EditorWindows().empty());
}

TEST(EditTreeCollection, ANilTreeOpensNoWindow) {
  // Without a designer this would be a modal call, so a null tree has to be turned away before any
  // window is made or run.
  Trcolled::EditTreeCollection(nullptr, nullptr);
  EXPECT_TRUE(EditorWindows().empty());
}

}  // namespace
