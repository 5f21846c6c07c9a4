//===- host/forms/StdCtrls.cpp - List box and button -===//
#include "host/forms/StdCtrls.h"

#include "host/Consts.h"
#include "host/SysUtils.h"

namespace host {

const TListBoxStrings::TEntry& TListBoxStrings::At(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) throw EStringListError(Format(SListIndexError, {Index}));
  return FItems[static_cast<size_t>(Index)];
}

std::string TListBoxStrings::Get(int32_t Index) const {
  return At(Index).Text;
}

TObject* TListBoxStrings::GetObject(int32_t Index) const {
  return At(Index).Object;
}

void TListBoxStrings::PutObject(int32_t Index, TObject* AObject) {
  At(Index);
  FItems[static_cast<size_t>(Index)].Object = AObject;
}

void TListBoxStrings::Insert(int32_t Index, std::string_view S) {
  if (Index < 0 || Index > GetCount()) throw EStringListError(Format(SListIndexError, {Index}));
  FItems.insert(FItems.begin() + Index, TEntry{std::string(S), nullptr});
  FList.ListHandle().InsertItem(Index, FItems[static_cast<size_t>(Index)].Text);
  if (FList.FItemIndex >= Index) FList.SetItemIndex(FList.FItemIndex + 1);
}

void TListBoxStrings::Delete(int32_t Index) {
  At(Index);
  FItems.erase(FItems.begin() + Index);
  FList.ListHandle().DeleteItem(Index);
  if (FList.FItemIndex == Index) {
    FList.FItemIndex = -1;
    FList.ListHandle().SetItemIndex(-1);
  } else if (FList.FItemIndex > Index) {
    FList.SetItemIndex(FList.FItemIndex - 1);
  }
}

void TListBoxStrings::Clear() {
  FItems.clear();
  FList.ListHandle().ClearItems();
  FList.FItemIndex = -1;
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
  if (Value < 0 || Value >= FItems.GetCount()) Value = -1;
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
