//===- host/Application.h - The application object and its message box -*- C++ -*-===//
//
// The host's `Application` object, as far as code without a GUI needs it: a component that owns
// the application's forms, and `MessageBox`. Without a GUI there is nothing to show a box on:
// until a backend is installed a message box is dropped and answers IDOK at once, so that a
// program without windows writes nothing it did not ask for. The Qt widget set installs a
// backend that shows a real, modal box; a program that wants the boxes on standard error
// installs `StandardErrorMessageBoxes()`:
//
//   host::Application()->SetMessageBoxBackend(&host::StandardErrorMessageBoxes());
#pragma once

#include <cstdint>
#include <string>

#include "host/classes/Component.h"

namespace host {

/// Message box flags (the host's values).
enum : int32_t { MB_OK = 0x00, MB_ICONINFORMATION = 0x40 };
/// Message box results.
enum : int32_t { IDOK = 1 };

/// Shows message boxes for `TApplication`.
class TMessageBoxBackend {
 public:
  virtual ~TMessageBoxBackend() = default;
  virtual int32_t MessageBox(const std::string& Text, const std::string& Caption,
                             int32_t Flags) = 0;
};

class TApplication : public TComponent {
  QUORVEL_CLASS(TApplication, TComponent)

 public:
  explicit TApplication(TComponent* AOwner);

  /// Shows `Text` under `Caption` through the backend and returns when the user closed the box
  /// (at once, answering IDOK, when there is no backend).
  int32_t MessageBox(const std::string& Text, const std::string& Caption, int32_t Flags);
  /// Replaces the message box backend (nil: boxes are dropped); returns the previous one. The
  /// backend must live until the process ends or another replaces it: the unit's shut-down
  /// shows its notice from a static destructor.
  TMessageBoxBackend* SetMessageBoxBackend(TMessageBoxBackend* Backend) noexcept;

 private:
  TMessageBoxBackend* FBackend = nullptr;
};

/// A backend that writes each box's caption and text to standard error and returns IDOK; never
/// destroyed, so it may stay installed until the process ends.
TMessageBoxBackend& StandardErrorMessageBoxes();

/// The process's application object; created on first use and never destroyed before exit.
TApplication* Application();

}  // namespace host
