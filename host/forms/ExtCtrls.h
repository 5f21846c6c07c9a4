//===- host/forms/ExtCtrls.h - Panel and header bar -*- C++ -*-===//
//
// The host's ExtCtrls unit, as far as `TPanel` (a raised area holding other controls, with an
// optional caption) and `THeader` (a bar of titled sections side by side, which the user may
// size by dragging a section's right edge).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/forms/Controls.h"

namespace host {

class TPanel : public TWinControl {
  QUORVEL_CLASS(TPanel, TWinControl)

 public:
  explicit TPanel(TComponent* AOwner);
  ~TPanel() override;
};

/// A section of a header was sized: its index and new width in pixels.
using TSectionEvent = TMethod<void(TObject* Sender, int32_t ASection, int32_t AWidth)>;

class THeader : public TWinControl {
  QUORVEL_CLASS(THeader, TWinControl)

 public:
  struct TSection {
    std::string Text;
    int32_t Width = 0;
  };

  explicit THeader(TComponent* AOwner);
  ~THeader() override;

  /// Appends a section.
  void AddSection(const std::string& Text, int32_t Width);
  const std::vector<TSection>& Sections() const noexcept { return FSections; }
  /// The width of section `Index`; 0 outside the sections.
  int32_t SectionWidth(int32_t Index) const noexcept;
  /// Sets a section's width (negative: 0) without running `OnSized`; ignored outside the
  /// sections.
  void SetSectionWidth(int32_t Index, int32_t Width);
  /// Whether the user may size the sections (the host's default: true).
  bool AllowResize() const noexcept { return FAllowResize; }
  void SetAllowResize(bool Value);

  /// The user sized section `Index` to `Width`: stores the width and runs `OnSized`. Ignored
  /// outside the sections.
  void SectionResized(int32_t Index, int32_t Width);
  TSectionEvent OnSized;
  /// The event is published, so that a form binds it by the name of its handler.
  static void Published(TPublisher<THeader>& p) { p.Property("OnSized", &THeader::OnSized); }

  void ChangeScale(int32_t M, int32_t D) override;

 private:
  TWSHeader& HeaderHandle() const noexcept { return HandleAs<TWSHeader>(); }

  std::vector<TSection> FSections;
  bool FAllowResize = true;
};

}  // namespace host
