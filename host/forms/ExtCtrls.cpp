//===- host/forms/ExtCtrls.cpp - Panel and header bar -===//
#include "host/forms/ExtCtrls.h"

#include <algorithm>

namespace host {

// Creates the toolkit sides of the panel and the header bar and keeps the header's section widths
// in step with its toolkit side. Widths set by code are stored and forwarded without an event; a
// width reported through SectionResized is stored and raises OnSized without being forwarded.
TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(WidgetSet().CreatePanel(*this));
}

TPanel::~TPanel() = default;

THeader::THeader(TComponent* AOwner) : TWinControl(AOwner) {
  SetHandle(WidgetSet().CreateHeader(*this));
  // Hands over the field's default so that both sides agree from the start.
  HeaderHandle().SetAllowResize(FAllowResize);
}

THeader::~THeader() = default;

void THeader::AddSection(const std::string& Text, int32_t Width) {
  FSections.push_back({Text, std::max(Width, 0)});
  // Forwards the stored width, not the argument, so -5 reaches the toolkit as 0.
  HeaderHandle().AddSection(Text, FSections.back().Width);
}

int32_t THeader::SectionWidth(int32_t Index) const noexcept {
  if (Index < 0 || Index >= static_cast<int32_t>(FSections.size())) return 0;
  return FSections[static_cast<size_t>(Index)].Width;
}

void THeader::SetSectionWidth(int32_t Index, int32_t Width) {
  if (Index < 0 || Index >= static_cast<int32_t>(FSections.size())) return;
  FSections[static_cast<size_t>(Index)].Width = std::max(Width, 0);
  HeaderHandle().SetSectionWidth(Index, FSections[static_cast<size_t>(Index)].Width);
}

void THeader::SetAllowResize(bool Value) {
  KeepAndForward(FAllowResize, Value, &TWSHeader::SetAllowResize);
}

void THeader::SectionResized(int32_t Index, int32_t Width) {
  if (Index < 0 || Index >= static_cast<int32_t>(FSections.size())) return;
  FSections[static_cast<size_t>(Index)].Width = std::max(Width, 0);
  if (Assigned(OnSized)) OnSized(this, Index, FSections[static_cast<size_t>(Index)].Width);
}

void THeader::ChangeScale(int32_t M, int32_t D) {
  TWinControl::ChangeScale(M, D);
  for (int32_t i = 0; i < static_cast<int32_t>(FSections.size()); ++i) {
    // Goes through SetSectionWidth, so scaling does not run OnSized. Each section is rounded by
    // itself: at 3/2, two sections of 33 become 50 each, 100 in total rather than 99.
    SetSectionWidth(i, MulDiv(SectionWidth(i), M, D));
  }
}

}  // namespace host
