//===- host/forms/StdCtrls.cpp - List box and button -===//
#include "host/forms/StdCtrls.h"

namespace host {

// The entries are the string list's; each change is passed on to the widget and the selection.
void TListBoxStrings::Insert(int32_t Index, std::string_view S) {
  // The string list changes first, so a bad index raises before the widget is touched, and
  // SetItemIndex below checks against the new count.
  TStringList::Insert(Index, S);
  FList.ListHandle().InsertItem(Index, std::string(S));
  // With entry 2 selected, an insert at 2 or before moves the selection to 3; with none selected,
  // -1 is below every valid index.
  if (FList.FItemIndex >= Index) FList.SetItemIndex(FList.FItemIndex + 1);
}

void TListBoxStrings::Delete(int32_t Index) {
  TStringList::Delete(Index);
  FList.ListHandle().DeleteItem(Index);
  if (FList.FItemIndex == Index) {
    FList.FItemIndex = -1;
    // Told outright, since a toolkit may have moved its own selection to a neighbour when the
    // entry went.
    FList.ListHandle().SetItemIndex(-1);
  } else if (FList.FItemIndex > Index) {
    FList.SetItemIndex(FList.FItemIndex - 1);
  }
}

void TListBoxStrings::Clear() {
  TStringList::Clear();
  FList.ListHandle().ClearItems();
  FList.FItemIndex = -1;
}

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(WidgetSet().CreateListBox(*this));
  ListHandle().SetItemHeight(FItemHeight);
}

TListBox::~TListBox() = default;

void TListBox::SetItemIndex(int32_t Value) {
  if (Value < 0 || Value >= FItems.GetCount()) Value = -1;
  // Selecting the current entry again ends here without a call to the handle.
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  ListHandle().SetItemIndex(Value);
}

void TListBox::SetItemHeight(int32_t Value) {
  KeepAndForward(FItemHeight, Value, &TWSListBox::SetItemHeight);
}

void TListBox::DblClick() {
  if (Assigned(OnDblClick)) OnDblClick(this);
}

void TListBox::ChangeScale(int32_t M, int32_t D) {
  TWinControl::ChangeScale(M, D);
  SetItemHeight(MulDiv(FItemHeight, M, D));
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(WidgetSet().CreateButton(*this));
}

TButton::~TButton() = default;

void TButton::Click() {
  if (Assigned(OnClick)) OnClick(this);
}

}  // namespace host
