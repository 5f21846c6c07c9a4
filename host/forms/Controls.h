//===- host/forms/Controls.h - Controls, alignment, tab order and scaling -*- C++ -*-===//
//
// The host's Controls unit: `TControl`, a component with bounds in its parent, and
// `TWinControl`, a control that holds other controls, lays out the aligned ones and keeps their
// tab order. Sizes are screen pixels; a form designed at another pixel density is scaled once
// when it is created (`ChangeScale`).
//
// Alignment works as in the host: inside the parent's client area the top-aligned controls are
// stacked from the top, then the bottom-aligned from the bottom, then the left- and
// right-aligned from the sides, each taking the whole height that is left; a client-aligned
// control fills the rest. Controls of one alignment are placed in the order they were added.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/System.h"
#include "host/classes/Component.h"
#include "host/forms/WidgetSet.h"

namespace host {

class TWinControl;

enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

/// An event without arguments beyond its sender.
using TNotifyEvent = TMethod<void(TObject* Sender)>;

/// `Number * Numerator / Denominator`, rounded to the nearest integer (halves away from zero);
/// -1 when `Denominator` is 0.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) noexcept;

class TControl : public TComponent {
  QUORVEL_CLASS(TControl, TComponent)

 public:
  /// Leaves the parent, then frees the handle.
  ~TControl() override;

  TWinControl* Parent() const noexcept { return FParent; }
  /// Moves the control into `AParent` (nil: out of any parent), last in its tab order.
  void SetParent(TWinControl* AParent);

  int32_t Left() const noexcept { return FBounds.Left; }
  int32_t Top() const noexcept { return FBounds.Top; }
  int32_t Width() const noexcept { return FBounds.Width; }
  int32_t Height() const noexcept { return FBounds.Height; }
  const TBounds& BoundsRect() const noexcept { return FBounds; }
  /// Sets all four; negative sizes become 0. The parent then lays out its aligned controls.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  void SetLeft(int32_t Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(int32_t Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int32_t Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int32_t Value) { SetBounds(Left(), Top(), Width(), Value); }

  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign Value);

  bool Visible() const noexcept { return FVisible; }
  virtual void SetVisible(bool Value);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);
  /// True when the control and every parent up to its form are visible and enabled, so that
  /// the user can reach it.
  bool CanReceiveInput() const noexcept;

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value);

  /// The position in the parent's tab order; -1 without a parent.
  int32_t TabOrder() const noexcept;
  /// Moves the control to `Value` in its parent's tab order (clamped to the valid range).
  void SetTabOrder(int32_t Value);

  /// Multiplies every pixel size by `M / D` (a form does it once when created at another
  /// pixel density than it was designed for).
  virtual void ChangeScale(int32_t M, int32_t D);

  /// The toolkit side of the control.
  TWSControl& Handle() const noexcept { return *FHandle; }

 protected:
  /// A control without parent; forms start hidden, other controls visible.
  explicit TControl(TComponent* AOwner, bool AVisible = true);
  /// Takes the handle that the concrete class made; call once, from its constructor.
  void SetHandle(std::unique_ptr<TWSControl> Handle);
  /// The toolkit side as the class the concrete control made it of.
  template <class W>
  W& HandleAs() const noexcept {
    return static_cast<W&>(Handle());
  }
  /// Keeps `Value` in `Field` and hands it to the toolkit side's setter `Apply`.
  template <class W, class T>
  void KeepAndForward(T& Field, T Value, void (W::*Apply)(T)) {
    Field = Value;
    (HandleAs<W>().*Apply)(Value);
  }
  /// Called after the bounds changed, before the parent lays out again.
  virtual void BoundsChanged();

 private:
  friend class TWinControl;
  void RequestAlign();

  std::unique_ptr<TWSControl> FHandle;
  TWinControl* FParent = nullptr;
  TBounds FBounds;
  TAlign FAlign = TAlign::alNone;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FCaption;
};

class TWinControl : public TControl {
  QUORVEL_CLASS(TWinControl, TControl)

 public:
  /// Destroys the child controls first, last first, whoever owns them (as the host does).
  ~TWinControl() override;

  int32_t ControlCount() const noexcept { return static_cast<int32_t>(FControls.size()); }
  /// The child at `Index` in the order they were added, or nil outside the range.
  TControl* Controls(int32_t Index) const noexcept;

  /// The area the children are laid out in: the control's own size at 0, 0.
  virtual TBounds ClientRect() const noexcept;
  /// Lays out the aligned children (see the file comment).
  void Realign();
  void ChangeScale(int32_t M, int32_t D) override;

 protected:
  using TControl::TControl;
  void BoundsChanged() override;

 private:
  friend class TControl;
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  void UpdateTabOrder();

  std::vector<TControl*> FControls;
  std::vector<TControl*> FTabList;
  int32_t FAlignLevel = 0;
};

}  // namespace host
