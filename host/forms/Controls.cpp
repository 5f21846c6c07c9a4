//===- host/forms/Controls.cpp - Controls, alignment, tab order and scaling -===//
#include "host/forms/Controls.h"

#include <algorithm>
#include <cstdlib>

namespace host {

// Keeps the bounds, visibility, parent links and tab order of controls and mirrors them to their
// toolkit handles. A setter stores the value, forwards it and, where layout may be affected, asks
// the parent to realign. Realign carves the aligned children out of the client area through
// SetBounds, whose BoundsChanged carries the layout into nested containers, while FAlignLevel
// stops a container from re-entering its own layout. Concrete classes must call SetHandle before a
// forwarding setter is used.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) noexcept {
  if (Denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(Number) * Numerator;
  const int64_t half = std::llabs(Denominator) / 2;
  const bool negative = (product < 0) != (Denominator < 0);
  // Adding half the divisor before the truncating division rounds to nearest: 5 * 3 / 2 becomes
  // (15 + 1) / 2 = 8. The sign is put back afterwards, so -5 gives -8.
  const int64_t magnitude = (std::llabs(product) + half) / std::llabs(Denominator);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// --- TControl --------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner, bool AVisible) : TComponent(AOwner), FVisible(AVisible) {}

TControl::~TControl() {
  // Must happen in the destructor body, while FHandle is still alive, because RemoveControl
  // detaches that handle.
  if (FParent != nullptr) FParent->RemoveControl(this);
}

void TControl::SetHandle(std::unique_ptr<TWSControl> Handle) {
  FHandle = std::move(Handle);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (FParent != nullptr) FParent->RemoveControl(this);
  if (AParent != nullptr) AParent->InsertControl(this);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const TBounds next{ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0)};
  // Compared after clamping, so a width of -5 on a control of width 0 is no change.
  if (next == FBounds) return;
  FBounds = next;
  FHandle->SetBounds(FBounds);
  // The control lays out its own children here before its parent is asked to realign.
  BoundsChanged();
  RequestAlign();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  // Calls Realign directly because RequestAlign skips alNone, yet a control that gives up its
  // alignment also frees space for its siblings.
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  FHandle->SetVisible(Value);
  RequestAlign();
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  FHandle->SetEnabled(Value);
}

bool TControl::CanReceiveInput() const noexcept {
  for (const TControl* c = this; c != nullptr; c = c->FParent) {
    if (!c->FVisible || !c->FEnabled) return false;
  }
  return true;
}

void TControl::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  FHandle->SetText(Value);
}

int32_t TControl::TabOrder() const noexcept {
  if (FParent == nullptr) return -1;
  const auto& list = FParent->FTabList;
  // The search finds the control because InsertControl and RemoveControl change the parent link
  // and the tab list together.
  return static_cast<int32_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TControl::SetTabOrder(int32_t Value) {
  if (FParent == nullptr) return;
  auto& list = FParent->FTabList;
  list.erase(std::find(list.begin(), list.end(), this));
  // Clamped after the erase, so the size is the last valid position: with three controls two
  // remain, and a value of 9 becomes 2, the end.
  const auto at = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(list.size()));
  list.insert(list.begin() + at, this);
  FParent->UpdateTabOrder();
}

void TControl::ChangeScale(int32_t M, int32_t D) {
  SetBounds(MulDiv(Left(), M, D), MulDiv(Top(), M, D), MulDiv(Width(), M, D),
            MulDiv(Height(), M, D));
}

void TControl::BoundsChanged() {}

void TControl::RequestAlign() {
  if (FParent != nullptr && FAlign != TAlign::alNone) FParent->Realign();
}

// --- TWinControl -----------------------------------------------------------------------------

TWinControl::~TWinControl() {
  // The flag comes first so that RemoveControl, called by each child's destructor, skips tab order
  // and layout. That same call shrinks FControls, which is what ends the loop.
  SetComponentState(csDestroying);
  while (!FControls.empty()) delete FControls.back();
}

TControl* TWinControl::Controls(int32_t Index) const noexcept {
  if (Index < 0 || Index >= ControlCount()) return nullptr;
  return FControls[static_cast<size_t>(Index)];
}

TBounds TWinControl::ClientRect() const noexcept {
  return {0, 0, Width(), Height()};
}

void TWinControl::InsertControl(TControl* Control) {
  FControls.push_back(Control);
  FTabList.push_back(Control);
  Control->FParent = this;
  Control->Handle().SetParent(&Handle());
  Control->Handle().SetBounds(Control->FBounds);
  Control->Handle().SetVisible(Control->FVisible);
  UpdateTabOrder();
  Realign();
}

void TWinControl::RemoveControl(TControl* Control) {
  std::erase(FControls, Control);
  std::erase(FTabList, Control);
  Control->FParent = nullptr;
  Control->Handle().SetParent(nullptr);
  // The child is fully unlinked by now; a container being destroyed needs no new tab order or
  // layout.
  if ((ComponentState() & csDestroying) != 0) return;
  UpdateTabOrder();
  Realign();
}

void TWinControl::UpdateTabOrder() {
  std::vector<TWSControl*> handles;
  handles.reserve(FTabList.size());
  for (TControl* c : FTabList) handles.push_back(&c->Handle());
  Handle().SetTabOrder(handles);
}

void TWinControl::BoundsChanged() {
  Realign();
}

void TWinControl::Realign() {
  // SetBounds on an aligned child asks this container to realign again. That nested request ends
  // here; otherwise it would restart the layout with `rest` only partly used up.
  if (FAlignLevel > 0 || (ComponentState() & csDestroying) != 0) return;
  ++FAlignLevel;
  // In a 200 x 100 area, a top control 20 high leaves 200 x 80 at 0, 20. A left control 50 wide
  // then takes 50 x 80, and a client control gets 150 x 80 at 50, 20.
  TBounds rest = ClientRect();
  auto place = [&](TAlign Kind) {
    for (TControl* c : FControls) {
      if (c->FAlign != Kind || !c->FVisible) continue;
      // Limited to what is left, so `rest` cannot become negative; later controls shrink to 0
      // instead.
      const int32_t w = std::min(c->Width(), rest.Width);
      const int32_t h = std::min(c->Height(), rest.Height);
      switch (Kind) {
        case TAlign::alTop:
          c->SetBounds(rest.Left, rest.Top, rest.Width, h);
          rest.Top += h;
          rest.Height -= h;
          break;
        case TAlign::alBottom:
          c->SetBounds(rest.Left, rest.Top + rest.Height - h, rest.Width, h);
          rest.Height -= h;
          break;
        case TAlign::alLeft:
          c->SetBounds(rest.Left, rest.Top, w, rest.Height);
          rest.Left += w;
          rest.Width -= w;
          break;
        case TAlign::alRight:
          c->SetBounds(rest.Left + rest.Width - w, rest.Top, w, rest.Height);
          rest.Width -= w;
          break;
        case TAlign::alClient:
          // `rest` is not reduced, so several client-aligned controls get the same rectangle.
          c->SetBounds(rest.Left, rest.Top, rest.Width, rest.Height);
          break;
        case TAlign::alNone:
          break;
      }
    }
  };
  for (TAlign kind :
       {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    place(kind);
  }
  --FAlignLevel;
}

void TWinControl::ChangeScale(int32_t M, int32_t D) {
  // Holds back layout until everything is scaled. Otherwise, at 3/2, a client-aligned child 100
  // wide would be stretched to 150 with its container and then scaled again to 225.
  ++FAlignLevel;
  TControl::ChangeScale(M, D);
  for (TControl* c : FControls) c->ChangeScale(M, D);
  --FAlignLevel;
  Realign();
}

}  // namespace host
