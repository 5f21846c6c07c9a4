//===- host/forms/StdCtrls.cpp - List box and button -===//
#include "host/forms/StdCtrls.h"

#include "host/Consts.h"
#include "host/SysUtils.h"

namespace host {

int32_t TListBoxStrings::Add(const std::string& S) {
  FItems.push_back(S);
  FList.ListHandle().AddItem(S);
  return Count() - 1;
}

void TListBoxStrings::Clear() {
  FItems.clear();
  FList.ListHandle().ClearItems();
  FList.FItemIndex = -1;
}

const std::string& TListBoxStrings::Strings(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError(Format(SListIndexError, {Index}));
  return FItems[static_cast<size_t>(Index)];
}

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(WidgetSet().CreateListBox(*this));
  ListHandle().SetItemHeight(FItemHeight);
}

TListBox::~TListBox() = default;

TWSListBox& TListBox::ListHandle() const noexcept {
  return static_cast<TWSListBox&>(Handle());
}

void TListBox::SetItemIndex(int32_t Value) {
  if (Value < 0 || Value >= FItems.Count()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  ListHandle().SetItemIndex(Value);
}

void TListBox::SetItemHeight(int32_t Value) {
  FItemHeight = Value;
  ListHandle().SetItemHeight(Value);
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
