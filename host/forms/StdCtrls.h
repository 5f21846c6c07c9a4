//===- host/forms/StdCtrls.h - List box and button -*- C++ -*-===//
//
// The host's StdCtrls unit, as far as `TListBox` (an unsorted list of texts with one selected
// entry) and `TButton` (a push button whose click, by the user or by `Click`, runs `OnClick`).
#pragma once

#include <cstdint>
#include <string>

#include "host/classes/Strings.h"
#include "host/forms/Controls.h"

namespace host {

class TListBox;

/// The entries of one list box, each with an attached object that the list does not own. A
/// bad index raises `EStringListError` (SListIndexError). Inserting or deleting an entry
/// before the selected one moves the selection with it; deleting the selected one, or
/// `Clear`, leaves none selected.
class TListBoxStrings : public TStringList {
  QUORVEL_CLASS(TListBoxStrings, TStringList)

 public:
  explicit TListBoxStrings(TListBox& List) : FList(List) {}

  void Insert(int32_t Index, std::string_view S) override;
  void Delete(int32_t Index) override;
  void Clear() override;

 private:
  TListBox& FList;
};

class TListBox : public TWinControl {
  QUORVEL_CLASS(TListBox, TWinControl)

 public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;

  TListBoxStrings& Items() noexcept { return FItems; }
  /// The selected entry, -1 for none.
  int32_t ItemIndex() const noexcept { return FItemIndex; }
  /// Selects entry `Value`; -1, or an index outside the entries, selects none. Also what a
  /// click on an entry does.
  void SetItemIndex(int32_t Value);
  int32_t ItemHeight() const noexcept { return FItemHeight; }
  void SetItemHeight(int32_t Value);

  /// Runs `OnDblClick`; what a double click in the list does.
  void DblClick();
  TNotifyEvent OnDblClick;
  /// The event is published, so that a form binds it by the name of its handler.
  static void Published(TPublisher<TListBox>& p) {
    p.Property("OnDblClick", &TListBox::OnDblClick);
  }

  void ChangeScale(int32_t M, int32_t D) override;

 private:
  friend class TListBoxStrings;
  TWSListBox& ListHandle() const noexcept { return HandleAs<TWSListBox>(); }

  TListBoxStrings FItems{*this};
  int32_t FItemIndex = -1;
  int32_t FItemHeight = 13;
};

class TButton : public TWinControl {
  QUORVEL_CLASS(TButton, TWinControl)

 public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;

  /// Runs `OnClick`, as a click of the user does. The user cannot click a disabled button;
  /// code can, and `Click` then runs the handler all the same.
  void Click();
  TNotifyEvent OnClick;
  /// The event is published, so that a form binds it by the name of its handler.
  static void Published(TPublisher<TButton>& p) { p.Property("OnClick", &TButton::OnClick); }
};

}  // namespace host
