//===- host/forms/Forms.h - Forms, modal runs and the application's forms side -*- C++ -*-===//
//
// The host's Forms unit: `TForm`, a top-level window with a caption, a client area, a border
// style, a stacking style, a position rule, a colour and a font. `Show` shows it and returns;
// `ShowModal` shows it and runs its own modal loop on the widget set until `Close` or a modal
// result ends it; `Close` hides a non-modal form (it is not freed) and ends the modal run of a
// modal one.
//
// A form is designed at `PixelsPerInch` (120 unless changed) and, when `Scaled`, is scaled
// once to the screen's density in `AfterConstruction`, which then runs `OnCreate`: make forms
// with `CreateForm`, which constructs and then calls `AfterConstruction`, as the host's
// virtual constructor does.
//
// A form's `Left` and `Top` are the window's position on the screen and its `Width` and
// `Height` are the client area's size; the toolkit adds the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/Application.h"
#include "host/forms/Controls.h"

namespace host {

enum class TFormBorderStyle : uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};
enum class TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter
};

/// The result of a modal run; 0 while it goes on.
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

/// The message box icon the host uses for errors.
inline constexpr int32_t MB_ICONSTOP = 0x10;

/// A font by name and character height in pixels.
struct TFont {
  std::string Name = "MS Sans Serif";
  int32_t Height = 13;
  friend bool operator==(const TFont&, const TFont&) = default;
};

class TForm : public TWinControl {
  QUORVEL_CLASS(TForm, TWinControl)

 public:
  /// A hidden form owned by `AOwner`; use `CreateForm` so that `AfterConstruction` runs.
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  /// Scales the form from `PixelsPerInch` to the screen when `Scaled`, then runs `OnCreate`.
  virtual void AfterConstruction();

  int32_t ClientWidth() const noexcept { return Width(); }
  int32_t ClientHeight() const noexcept { return Height(); }
  void SetClientSize(int32_t AWidth, int32_t AHeight) { SetBounds(Left(), Top(), AWidth, AHeight); }

  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TFormStyle FormStyle() const noexcept { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  /// Where `Show` puts the window; `poScreenCenter` centres it on the screen the first time.
  TPosition Position() const noexcept { return FPosition; }
  void SetPosition(TPosition Value) noexcept { FPosition = Value; }
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  const TFont& Font() const noexcept { return FFont; }
  void SetFont(const TFont& Value);
  int32_t PixelsPerInch() const noexcept { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value) noexcept { FPixelsPerInch = Value; }
  bool Scaled() const noexcept { return FScaled; }
  void SetScaled(bool Value) noexcept { FScaled = Value; }

  /// Runs when the form has been made (`AfterConstruction`).
  TNotifyEvent OnCreate;
  /// The event is published, so that a form binds it by the name of its handler.
  static void Published(TPublisher<TForm>& p) { p.Property("OnCreate", &TForm::OnCreate); }

  /// Shows the window and returns at once.
  void Show();
  /// Hides the window; a modal run goes on until a modal result is set.
  void Hide();
  /// Shows the window modally and handles events until `Close` or `SetModalResult` ends the
  /// run; hides it and returns the result. Raises `EInvalidOperation` (SCannotShowModal) for a
  /// form that is already visible. An exception from the event loop leaves after the window
  /// was hidden.
  TModalResult ShowModal();
  /// The host's default close: ends the modal run with `mrCancel`, or hides a non-modal form.
  /// Also what the window's close box does.
  void Close();
  bool Modal() const noexcept { return FModal; }
  TModalResult ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(TModalResult Value) noexcept { FModalResult = Value; }

  void ChangeScale(int32_t M, int32_t D) override;
  void SetVisible(bool Value) override;

 private:
  TWSForm& FormHandle() const noexcept { return HandleAs<TWSForm>(); }
  void UpdateWindowStyle();

  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
  TFormStyle FFormStyle = TFormStyle::fsNormal;
  TPosition FPosition = TPosition::poDesigned;
  TColor FColor = clBtnFace;
  TFont FFont;
  int32_t FPixelsPerInch = 120;
  bool FScaled = true;
  bool FModal = false;
  bool FPlaced = false;
  TModalResult FModalResult = mrNone;
};

/// Constructs a form of class `F` owned by `AOwner` and runs its `AfterConstruction`; the form
/// is freed again when that raises. The owner frees the form (or the caller, for a nil owner).
template <class F>
F* CreateForm(TComponent* AOwner) {
  std::unique_ptr<F> form(new F(AOwner));
  form->AfterConstruction();
  return form.release();
}

/// The screen's pixel density, as the current widget set reports it.
int32_t ScreenPixelsPerInch();

}  // namespace host
