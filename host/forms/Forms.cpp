//===- host/forms/Forms.cpp - Forms and modal runs -===//
#include "host/forms/Forms.h"

#include "host/Consts.h"
#include "host/classes/Errors.h"

namespace host {

// The form starts hidden. Its handle comes first because the lines below go through FormHandle(),
// and they hand the window the defaults already held in the fields.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, /*AVisible=*/false) {
  SetHandle(WidgetSet().CreateForm(*this));
  UpdateWindowStyle();
  FormHandle().SetColor(FColor);
  FormHandle().SetFont(FFont.Name, FFont.Height);
}

TForm::~TForm() = default;

void TForm::AfterConstruction() {
  const int32_t screen = ScreenPixelsPerInch();
  // A form designed at 120 on a 96 pixel screen scales by 96/120, so a font height of 13 becomes
  // 10.4, kept as 10. Storing the screen's density afterwards makes a second call scale nothing.
  if (FScaled && screen != FPixelsPerInch) {
    ChangeScale(screen, FPixelsPerInch);
    FPixelsPerInch = screen;
  }
  if (Assigned(OnCreate)) OnCreate(this);
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  UpdateWindowStyle();
}

void TForm::SetFormStyle(TFormStyle Value) {
  FFormStyle = Value;
  UpdateWindowStyle();
}

void TForm::UpdateWindowStyle() {
  TWindowStyle style;
  style.ToolWindow = FBorderStyle == TFormBorderStyle::bsToolWindow ||
                     FBorderStyle == TFormBorderStyle::bsSizeToolWin;
  style.Sizeable = FBorderStyle == TFormBorderStyle::bsSizeable ||
                   FBorderStyle == TFormBorderStyle::bsSizeToolWin;
  style.StayOnTop = FFormStyle == TFormStyle::fsStayOnTop;
  FormHandle().SetWindowStyle(style);
}

void TForm::SetColor(TColor Value) {
  KeepAndForward(FColor, Value, &TWSForm::SetColor);
}

void TForm::SetFont(const TFont& Value) {
  FFont = Value;
  FormHandle().SetFont(Value.Name, Value.Height);
}

void TForm::ChangeScale(int32_t M, int32_t D) {
  TWinControl::ChangeScale(M, D);
  TFont scaled = FFont;
  scaled.Height = MulDiv(FFont.Height, M, D);
  SetFont(scaled);
}

void TForm::SetVisible(bool Value) {
  // FPlaced is set by the first show under any position rule, so later shows leave the window
  // where it is. A 400 pixel wide form centred on a 1280 pixel screen gets Left 440.
  if (Value && !FPlaced) {
    FPlaced = true;
    if (FPosition == TPosition::poScreenCenter) {
      SetBounds((WidgetSet().ScreenWidth() - Width()) / 2,
                (WidgetSet().ScreenHeight() - Height()) / 2, Width(), Height());
    }
  }
  TWinControl::SetVisible(Value);
}

void TForm::Show() {
  SetVisible(true);
}

void TForm::Hide() {
  SetVisible(false);
}

TModalResult TForm::ShowModal() {
  if (Visible() || FModal) throw EInvalidOperation(SCannotShowModal);
  FModal = true;
  FModalResult = mrNone;
  FormHandle().SetModal(true);
  // The destructor ends the run on a normal return and also when HandleMessage throws. It hides
  // the window before dropping modality, the reverse of how the run began.
  struct TEndRun {
    TForm& Form;
    ~TEndRun() {
      Form.Hide();
      Form.FormHandle().SetModal(false);
      Form.FModal = false;
    }
  } end{*this};
  Show();
  while (FModalResult == mrNone) WidgetSet().HandleMessage();
  return FModalResult;
}

void TForm::Close() {
  if (FModal) {
    // Only the result is set; the loop in ShowModal sees it once HandleMessage returns, and
    // TEndRun then hides the window.
    FModalResult = mrCancel;
  } else {
    Hide();
  }
}

int32_t ScreenPixelsPerInch() {
  return WidgetSet().ScreenPixelsPerInch();
}

}  // namespace host
