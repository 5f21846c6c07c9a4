//===- host/forms/StdCtrls.h - List box and button -*- C++ -*-===//
//
// The host's StdCtrls unit, as far as `TListBox` (an unsorted list of texts with one selected
// entry) and `TButton` (a push button whose click, by the user or by `Click`, runs `OnClick`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/forms/Controls.h"

namespace host {

class TListBox;

/// Raised for a bad index into a list box's entries.
QUORVEL_EXCEPTION(EStringListError, Exception);

/// The entries of one list box.
class TListBoxStrings {
 public:
  explicit TListBoxStrings(TListBox& List) : FList(List) {}
  TListBoxStrings(const TListBoxStrings&) = delete;
  TListBoxStrings& operator=(const TListBoxStrings&) = delete;

  /// Appends `S` and returns its index.
  int32_t Add(const std::string& S);
  /// Removes every entry; the selection becomes -1.
  void Clear();
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  /// The entry at `Index`; raises `EStringListError` (SListIndexError) outside the range.
  const std::string& Strings(int32_t Index) const;
  const std::string& operator[](int32_t Index) const { return Strings(Index); }

 private:
  TListBox& FList;
  std::vector<std::string> FItems;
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

  void ChangeScale(int32_t M, int32_t D) override;

 private:
  friend class TListBoxStrings;
  TWSListBox& ListHandle() const noexcept;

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
};

}  // namespace host
