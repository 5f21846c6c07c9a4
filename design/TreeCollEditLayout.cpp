//===- design/TreeCollEditLayout.cpp - The layout of the tree editor window -===//
//
// The window's controls with their places, settings and handlers, in pixels at 120 pixels
// per inch (the form scales itself to the screen when made). Each event is bound by the name of
// the window's published method that handles it, as a form file binds it.
#include "Trcolled.h"

#include <string_view>

namespace Trcolled {
namespace {

using host::TAlign;

// Builds the editor window in code: CreateLayout sets up the form, creates its controls through
// Place and connects their events through BindHandler. Handlers are found by the names that
// Published registers, so the strings in both methods must agree. The form owns every control,
// while the buttons have Panel1 as parent, so the panel has to be made before them.
template <class C>
C* Place(host::TComponent* Owner, host::TWinControl* Parent, const char* Name, host::TBounds B,
         TAlign Align, int32_t TabOrder) {
  C* control = new C(Owner);
  control->SetName(Name);
  control->SetBounds(B.Left, B.Top, B.Width, B.Height);
  control->SetAlign(Align);
  control->SetParent(Parent);
  // Tab order is a position among the parent's controls, so it is set after the parent.
  control->SetTabOrder(TabOrder);
  return control;
}

/// Binds the event `Event` of `Control` to the window's published method `Handler`.
void BindHandler(TTreeCollEdit* Form, host::TObject* Control, std::string_view Event,
                 std::string_view Handler) {
  // The event is looked up on the control and the handler on the form; for "OnCreate" both are the
  // same object.
  host::SetMethodPropByName(Control, host::GetPropInfo(Control, Event), Form, Handler);
}

// The bounds are relative to Panel1, and alNone keeps the button where they put it.
host::TButton* PlaceButton(TTreeCollEdit* Form, const char* Name, host::TBounds B,
                           const char* Caption, int32_t TabOrder, std::string_view OnClick) {
  auto* button = Place<host::TButton>(Form, Form->Panel1, Name, B, TAlign::alNone, TabOrder);
  button->SetCaption(Caption);
  BindHandler(Form, button, "OnClick", OnClick);
  return button;
}

}  // namespace

void TTreeCollEdit::CreateLayout() {
  SetPixelsPerInch(120);
  // The parts fill this area exactly: heights 31 (header) + 231 (tree and list) + 51 (panel) =
  // 313, widths 255 + 195 = 450.
  SetClientSize(450, 313);
  SetBorderStyle(host::TFormBorderStyle::bsToolWindow);
  SetFormStyle(host::TFormStyle::fsStayOnTop);
  SetPosition(host::TPosition::poScreenCenter);
  SetColor(host::clBtnFace);
  SetFont({"MS Sans Serif", 14});
  // FormCreate uses Header1 and DeptsTree, so the event must not fire before this method has made
  // both.
  BindHandler(this, this, "OnCreate", "FormCreate");

  DeptsTree = Place<host::TTreeView>(this, this, "DeptsTree", {0, 31, 255, 231}, TAlign::alLeft, 0);
  // The selected node stays marked while the list or a button has the focus, since the Add and
  // Delete handlers act on it.
  DeptsTree->SetHideSelection(false);
  DeptsTree->SetIndent(19);
  BindHandler(this, DeptsTree, "OnChange", "DeptsTreeChange");

  DeptList =
      Place<host::TListBox>(this, this, "DeptList", {255, 31, 195, 231}, TAlign::alClient, 1);
  DeptList->SetItemHeight(16);
  BindHandler(this, DeptList, "OnDblClick", "DeptListDblClick");

  Panel1 = Place<host::TPanel>(this, this, "Panel1", {0, 262, 450, 51}, TAlign::alBottom, 2);
  // Tab orders start again at 0 because they count within Panel1, not within the form.
  Add = PlaceButton(this, "Add", {4, 7, 83, 31}, "Add", 0, "AddClick");
  Button2 = PlaceButton(this, "Button2", {96, 7, 111, 31}, "Add as Child", 1, "Button2Click");
  Button1 = PlaceButton(this, "Button1", {214, 7, 111, 31}, "Delete", 2, "Button1Click");
  Closebtn = PlaceButton(this, "Closebtn", {331, 7, 111, 31}, "Close", 3, "ClosebtnClick");

  Header1 = Place<host::THeader>(this, this, "Header1", {0, 0, 450, 31}, TAlign::alTop, 3);
  Header1->SetAllowResize(true);
  // FormCreate gives DeptsTree the width of this section, so the 255 set above holds only until
  // then.
  Header1->AddSection("TreeCollection", 206);
  Header1->AddSection("Available classes for addition", 144);
  BindHandler(this, Header1, "OnSized", "Header1Sized");
}

// The compiler checks the member pointers but not the strings, so renaming a handler's string here
// means changing it in CreateLayout too.
void TTreeCollEdit::Published(host::TPublisher<TTreeCollEdit>& p) {
  p.Property("DeptsTree", &TTreeCollEdit::DeptsTree);
  p.Property("DeptList", &TTreeCollEdit::DeptList);
  p.Property("Panel1", &TTreeCollEdit::Panel1);
  p.Property("Add", &TTreeCollEdit::Add);
  p.Property("Button2", &TTreeCollEdit::Button2);
  p.Property("Button1", &TTreeCollEdit::Button1);
  p.Property("Header1", &TTreeCollEdit::Header1);
  p.Property("Closebtn", &TTreeCollEdit::Closebtn);
  p.Method<&TTreeCollEdit::AddClick>("AddClick");
  p.Method<&TTreeCollEdit::Button2Click>("Button2Click");
  p.Method<&TTreeCollEdit::Button1Click>("Button1Click");
  p.Method<&TTreeCollEdit::DeptListDblClick>("DeptListDblClick");
  p.Method<&TTreeCollEdit::DeptsTreeChange>("DeptsTreeChange");
  p.Method<&TTreeCollEdit::ClosebtnClick>("ClosebtnClick");
  p.Method<&TTreeCollEdit::Header1Sized>("Header1Sized");
  p.Method<&TTreeCollEdit::FormCreate>("FormCreate");
}

}  // namespace Trcolled
