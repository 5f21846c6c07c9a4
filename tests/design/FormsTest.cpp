//===- tests/design/FormsTest.cpp - Forms and controls on both widget sets -===//
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/Consts.h"
#include "host/classes/Errors.h"
#include "host/forms/NoGui.h"
#include "support/Backends.h"
#include "support/ExpectThrowMsg.h"

namespace {

using namespace host;
using testing_forms::BackendTest;

// What the handlers saw.
struct TEvents {
  int Clicks = 0;
  TObject* Sender = nullptr;
  // A nil entry records that the selection was cleared.
  std::vector<TTreeNode*> Changes;
  std::vector<int32_t> DblClickIndexes;
  std::vector<std::pair<int32_t, int32_t>> Sized;
  // DblClick reads this pointer, so a test has to set it before it binds that handler.
  TListBox* List = nullptr;
  // Needed by CloseForm in the same way: set it before the handler can run.
  TForm* Form = nullptr;

  void Click(TObject* S) {
    ++Clicks;
    Sender = S;
  }
  void Change(TObject*, TTreeNode* Node) { Changes.push_back(Node); }
  // Notes the selection at the time of the event, not the entry that was hit. A double click below
  // the entries therefore repeats the previous index.
  void DblClick(TObject*) { DblClickIndexes.push_back(List->ItemIndex()); }
  void SectionSized(TObject*, int32_t Section, int32_t Width) {
    Sized.emplace_back(Section, Width);
  }
  void Fail(TObject*) { throw EInvalidOperation("handler failed"); }
  void CloseForm(TObject*) { Form->Close(); }
};

// A header on top, a panel with a button at the bottom, a tree view on the left and a list
// filling the rest, laid out at 120 pixels per inch.
class TSampleForm : public TForm {
  QUORVEL_CLASS(TSampleForm, TForm)

 public:
  // Builds the form in design units of 120 pixels per inch. Scaling to the screen happens later,
  // in AfterConstruction, when the whole set of controls is there to be scaled along.
  explicit TSampleForm(TComponent* AOwner) : TForm(AOwner) {
    SetClientSize(400, 300);
    SetFont({"MS Sans Serif", 14});
    Header = Make<THeader>(this, TAlign::alTop, 0, 0, 400, 30);
    Header->AddSection("First", 200);
    Header->AddSection("Second", 100);
    Bottom = Make<TPanel>(this, TAlign::alBottom, 0, 250, 400, 50);
    Ok = Make<TButton>(Bottom, TAlign::alNone, 10, 10, 80, 30);
    Ok->SetCaption("OK");
    Tree = Make<TTreeView>(this, TAlign::alLeft, 0, 30, 100, 220);
    List = Make<TListBox>(this, TAlign::alClient, 100, 30, 300, 220);
    List->SetItemHeight(16);
    OnCreate = TNotifyEvent::Bind<&TSampleForm::FormCreate>(this);
  }

  THeader* Header;
  TPanel* Bottom;
  TButton* Ok;
  TTreeView* Tree;
  TListBox* List;
  // Stays 0 until OnCreate has run, then tells whether the handler saw the scaled width or the
  // designed one.
  int32_t WidthSeenByOnCreate = 0;

 private:
  template <class C>
  C* Make(TWinControl* Parent, TAlign Align, int32_t L, int32_t T, int32_t W, int32_t H) {
    // The form owns the control and frees it, whichever control is its parent. The OK button, for
    // example, belongs to the form but sits in the bottom panel.
    C* control = new C(this);
    control->SetBounds(L, T, W, H);
    control->SetAlign(Align);
    // The parent comes last, so bounds and alignment are already known when the control joins the
    // layout.
    control->SetParent(Parent);
    return control;
  }
  void FormCreate(TObject*) { WidthSeenByOnCreate = Width(); }
};

// Runs the tests on a sample form for each widget set and collects in Events what the handlers
// saw.
class Forms : public BackendTest {
 protected:
  // Made at the screen's density, so that no scaling applies.
  TSampleForm* MakeUnscaled() {
    auto* form = new TSampleForm(Application());
    // Has to precede AfterConstruction, which is where the scaling would take place. It lets the
    // tests use the design numbers directly on a screen of another density.
    form->SetScaled(false);
    form->AfterConstruction();
    // The fixture owns the form from here on; a second call within a test would destroy the first
    // form.
    Made.reset(form);
    return form;
  }
  /// An unscaled form on screen whose OK button runs `OnClick`.
  TSampleForm& ShownWithOk(TNotifyEvent OnClick) {
    TSampleForm& f = *MakeUnscaled();
    f.Ok->OnClick = OnClick;
    f.Show();
    Settle();
    return f;
  }
  std::unique_ptr<TSampleForm> Made;
  TEvents Events;
};
RUN_ON_BOTH_WIDGET_SETS(Forms);

// The header and the panel take the full width at top and bottom, the tree takes the left of what
// remains, and the list gets the rest.
TEST_P(Forms, AlignedControlsShareTheClientAreaAndFollowAWidthChange) {
  TSampleForm& f = *MakeUnscaled();
  f.Show();
  Settle();
  EXPECT_EQ(f.Header->BoundsRect(), (TBounds{0, 0, 400, 30}));
  EXPECT_EQ(f.Bottom->BoundsRect(), (TBounds{0, 250, 400, 50}));
  EXPECT_EQ(f.Tree->BoundsRect(), (TBounds{0, 30, 100, 220}));
  EXPECT_EQ(f.List->BoundsRect(), (TBounds{100, 30, 300, 220}));

  // Only the tree is changed. The list has to follow by itself: its left edge moves to 150 and its
  // width shrinks to 400 - 150 = 250.
  f.Tree->SetWidth(150);
  Settle();
  EXPECT_EQ(f.List->BoundsRect(), (TBounds{150, 30, 250, 220}));
  for (TControl* c : {static_cast<TControl*>(f.Header), static_cast<TControl*>(f.Bottom),
                      static_cast<TControl*>(f.Ok), static_cast<TControl*>(f.Tree),
                      static_cast<TControl*>(f.List)}) {
    // Also compares with what the widget set really displays, if it can tell; a control without
    // such an answer is passed over.
    if (auto shown = User().Shown(*c)) {
      EXPECT_EQ(*shown, c->BoundsRect()) << c->ClassName();
    }
  }
}

TEST_P(Forms, AFormDesignedAt120PixelsPerInchIsScaledToTheScreenBeforeOnCreate) {
  // The density must be set before the form is created, since it is read then. At 96, a width of
  // 400 becomes 320 and a font height of 14 becomes 11.
  if (!OnQt()) NoGuiWidgetSet().SetScreen(96, 1280, 1024);
  const int32_t ppi = ScreenPixelsPerInch();
  auto scaled = [ppi](int32_t v) { return MulDiv(v, ppi, 120); };
  std::unique_ptr<TSampleForm> f(CreateForm<TSampleForm>(Application()));

  EXPECT_EQ(f->ClientWidth(), scaled(400));
  // This proves the order: the handler ran after the scaling, otherwise it would have recorded 400
  // on a screen that is not at 120.
  EXPECT_EQ(f->WidthSeenByOnCreate, scaled(400));
  EXPECT_EQ(f->Header->Height(), scaled(30));
  EXPECT_EQ(f->Header->SectionWidth(0), scaled(200));
  EXPECT_EQ(f->List->ItemHeight(), scaled(16));
  EXPECT_EQ(f->Font().Height, scaled(14));
  EXPECT_EQ(f->Tree->BoundsRect(), (TBounds{0, scaled(30), scaled(100), scaled(220)}));
  // The form adopts the screen's density, so its measures and its PixelsPerInch agree again.
  EXPECT_EQ(f->PixelsPerInch(), ppi);
}

TEST_P(Forms, AUserClickAndAProgrammaticClickRunTheSameHandler) {
  TSampleForm& f = ShownWithOk(TNotifyEvent::Bind<&TEvents::Click>(&Events));
  User().Click(*f.Ok);
  EXPECT_EQ(Events.Clicks, 1);
  EXPECT_EQ(Events.Sender, f.Ok);

  f.Ok->SetEnabled(false);
  User().Click(*f.Ok);
  EXPECT_EQ(Events.Clicks, 1) << "the user cannot click a disabled button";
  // Click in code runs the handler even though the button is still disabled; only input from the
  // user is filtered.
  f.Ok->Click();
  EXPECT_EQ(Events.Clicks, 2) << "code can";
}

// An exception from a handler must not escape into the event loop, so for a user's click it ends
// in a message box. A direct call has a caller who can catch it and gets the exception.
TEST_P(Forms, AnErrorInAHandlerTheUserStartedIsShownInAMessageBox) {
  TSampleForm& f = ShownWithOk(TNotifyEvent::Bind<&TEvents::Fail>(&Events));
  User().Click(*f.Ok);
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"handler failed"});
  EXPECT_THROW(f.Ok->Click(), EInvalidOperation) << "code gets the error itself";
}

TEST_P(Forms, TreeViewNodesSelectionAndClear) {
  TSampleForm& f = *MakeUnscaled();
  int data[3] = {};
  TTreeNodes& items = f.Tree->Items();
  TTreeNode* a = items.AddObject(nullptr, "A", &data[0]);
  TTreeNode* a1 = items.AddChildObject(a, "A1", &data[1]);
  TTreeNode* b = items.AddObject(a, "B", &data[2]);  // a sibling of A: top level
  // Added after B but placed below A, which makes the order of the walk differ from the order of
  // insertion.
  TTreeNode* a2 = items.AddChild(a, "A2");
  EXPECT_EQ(items.Count(), 4);
  EXPECT_EQ(items.TopLevelCount(), 2);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(a2->Index(), 1);
  EXPECT_EQ(a1->Level(), 1);
  EXPECT_EQ(a1->Data(), &data[1]);
  std::vector<std::string> order;
  // GetNext goes depth first, a parent before its children, and returns nil after the last node.
  for (TTreeNode* n = items.GetFirstNode(); n != nullptr; n = n->GetNext())
    order.push_back(n->Text());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "A1", "A2", "B"}));

  // Bound only after the tree has been filled, so that Changes starts with the first selection
  // made below.
  f.Tree->OnChange = TTVChangedEvent::Bind<&TEvents::Change>(&Events);
  f.Show();
  Settle();
  User().Select(*f.Tree, *a1);
  EXPECT_EQ(f.Tree->Selected(), a1);
  User().Select(*f.Tree, *b);
  f.Tree->SetSelected(a);
  // Clearing drops the selection and reports it once with nil, and not once for each removed node.
  // It also frees the nodes, so a, b and a1 are afterwards compared as addresses only.
  items.Clear();
  EXPECT_EQ(f.Tree->Selected(), nullptr);
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(Events.Changes, (std::vector<TTreeNode*>{a1, b, a, nullptr}));
}

TEST_P(Forms, ListBoxSelectionAndDoubleClicks) {
  TSampleForm& f = *MakeUnscaled();
  for (const char* s : {"A", "B", "C"}) f.List->Items().Add(s);
  Events.List = f.List;
  f.List->OnDblClick = TNotifyEvent::Bind<&TEvents::DblClick>(&Events);
  f.Show();
  Settle();
  User().Select(*f.List, 2);
  EXPECT_EQ(f.List->ItemIndex(), 2);
  // A double click selects the entry it hits before the handler runs, so the recorded index is 1
  // and not the earlier 2.
  User().DoubleClick(*f.List, 1);
  User().DoubleClick(*f.List, -1);  // below the entries: still reported, selection kept
  EXPECT_EQ(Events.DblClickIndexes, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(f.List->Items().Get(1), "B");
  EXPECT_THROW_MSG(f.List->Items().Get(3), EStringListError, "List index out of bounds (3)");

  f.List->Items().Insert(0, "Z");  // the selection moves with its entry
  EXPECT_EQ(f.List->ItemIndex(), 2);
  f.List->Items().Delete(0);
  EXPECT_EQ(f.List->ItemIndex(), 1);
  f.List->Items().Delete(1);  // the selected entry goes: nothing is selected
  EXPECT_EQ(f.List->ItemIndex(), -1);
  // Each entry ends in CR LF, the last one too. "Z" and "B" have been deleted by now.
  EXPECT_EQ(f.List->Items().Text(), "A\r\nC\r\n");
  f.List->SetItemIndex(1);
  f.List->Items().Clear();
  EXPECT_EQ(f.List->ItemIndex(), -1);
}

// The first section starts at 200 wide, so dragging its edge by 40 makes 240. Only a drag by the
// user raises OnSized.
TEST_P(Forms, DraggingASectionEdgeReportsTheNewWidth) {
  TSampleForm& f = *MakeUnscaled();
  f.Header->OnSized = TSectionEvent::Bind<&TEvents::SectionSized>(&Events);
  f.Show();
  Settle();
  User().DragSectionEdge(*f.Header, 0, 40);
  EXPECT_EQ(f.Header->SectionWidth(0), 240);
  f.Header->SetSectionWidth(1, 50);  // code sizing a section reports nothing
  f.Header->SetAllowResize(false);
  User().DragSectionEdge(*f.Header, 1, 40);
  EXPECT_EQ(f.Header->SectionWidth(1), 50);
  ASSERT_FALSE(Events.Sized.empty());
  // A drag may report widths on its way, so the last report is the one compared.
  EXPECT_EQ(Events.Sized.back(), std::make_pair(0, 240));
  // Section 1 must not appear: its width was set by code, and the later drag was blocked.
  for (const auto& [section, width] : Events.Sized) EXPECT_EQ(section, 0);
}

TEST_P(Forms, CloseHidesANonModalFormAndEndsAModalRun) {
  TSampleForm& f = *MakeUnscaled();
  f.Show();
  // A form that is already visible cannot start a modal run, which is why it is closed before the
  // modal part of the test.
  EXPECT_THROW_MSG(f.ShowModal(), EInvalidOperation, SCannotShowModal);
  f.Close();
  EXPECT_FALSE(f.Visible());

  Events.Form = &f;
  f.Ok->OnClick = TNotifyEvent::Bind<&TEvents::CloseForm>(&Events);
  bool seenVisible = false;
  // Posted ahead of ShowModal, because that call blocks until the run ends. The flag is recorded
  // inside the loop and checked after it.
  Set().Post([&] {
    seenVisible = f.Visible() && f.Modal();
    User().Click(*f.Ok);
  });
  // Close does not hide a modal form directly but ends its run with mrCancel; the form is hidden
  // by the time ShowModal returns.
  EXPECT_EQ(f.ShowModal(), mrCancel);
  EXPECT_TRUE(seenVisible);
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(f.Modal());

  Set().Post([&] { User().CloseBox(f); });
  EXPECT_EQ(f.ShowModal(), mrCancel) << "the close box ends the run too";
  // Setting a result from code ends the run just as well, and ShowModal hands that result back.
  Set().Post([&] { f.SetModalResult(mrOk); });
  EXPECT_EQ(f.ShowModal(), mrOk);
}

// The exception passes through ShowModal to its caller, but the form must still leave its modal
// and visible state, or it could not be shown again.
TEST_P(Forms, AnErrorLeavingTheModalLoopHidesTheForm) {
  TSampleForm& f = *MakeUnscaled();
  Set().Post([] { throw std::runtime_error("from the loop"); });
  EXPECT_THROW(f.ShowModal(), std::runtime_error);
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(f.Modal());
}

TEST_P(Forms, ACentredFormIsPlacedInTheMiddleOfTheScreenWhenFirstShown) {
  TSampleForm& f = *MakeUnscaled();
  // Set before Show, since the form is placed when it first appears. On a screen 1280 wide, the
  // left edge becomes (1280 - 400) / 2 = 440.
  f.SetPosition(TPosition::poScreenCenter);
  f.Show();
  EXPECT_EQ(f.Left(), (Set().ScreenWidth() - 400) / 2);
  EXPECT_EQ(f.Top(), (Set().ScreenHeight() - 300) / 2);
}

TEST_P(Forms, TabOrderMovesAControlAmongItsSiblings) {
  TSampleForm& f = *MakeUnscaled();
  // Orders count from 0 among the children of one parent, in the order they were added: header,
  // panel, tree, list.
  EXPECT_EQ(f.List->TabOrder(), 3);
  f.List->SetTabOrder(0);
  EXPECT_EQ(f.List->TabOrder(), 0);
  EXPECT_EQ(f.Header->TabOrder(), 1);
  // A position past the end is limited to the last one, 3 for four siblings.
  f.Header->SetTabOrder(99);
  EXPECT_EQ(f.Header->TabOrder(), 3);
  // The button is the only child of the panel, so it has its own numbering and the moves on the
  // form do not touch it.
  EXPECT_EQ(f.Ok->TabOrder(), 0);
}

TEST_P(Forms, AViewOfAMillionLevelsIsFilledAndClearedWithoutRecursion) {
  TSampleForm& f = *MakeUnscaled();
  TTreeNode* node = nullptr;
  constexpr int kDepth = 1'000'000;
  // Each node becomes the child of the one before it; the first, with a nil parent, is at the top
  // level. Freeing such a chain recursively would need a stack frame for each of the million
  // levels.
  for (int i = 0; i < kDepth; ++i) node = f.Tree->Items().AddChild(node, "N");
  EXPECT_EQ(node->Level(), kDepth - 1);
  f.Tree->Items().Clear();
  EXPECT_EQ(f.Tree->Items().Count(), 0);
}

TEST(MulDiv, RoundsToTheNearestAwayFromZero) {
  struct TRow {
    int32_t N, Num, Den, Expected;
  } rows[] = {
      {450, 96, 120, 360}, {206, 96, 120, 165},  // 164.8
      {5, 1, 2, 3},        {-5, 1, 2, -3},       // halves away from zero
      {7, 2, -3, -5},      {1, 1, 0, -1},        // a zero denominator gives -1
  };
  for (const TRow& r : rows) EXPECT_EQ(MulDiv(r.N, r.Num, r.Den), r.Expected) << r.N;
}

}  // namespace
