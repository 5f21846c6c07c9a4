//===- host/forms/WidgetSet.cpp - The choice of widget set, and errors of user actions -===//
#include "host/forms/WidgetSet.h"

#include <exception>

#include "host/Application.h"
#include "host/forms/Forms.h"
#include "host/forms/NoGui.h"

namespace host {
namespace {

TWidgetSet*& Current() {
  // Null stands for the no-GUI set, which is then made only when WidgetSet first needs it.
  static TWidgetSet* current = nullptr;
  return current;
}

}  // namespace

TWidgetSet& WidgetSet() {
  TWidgetSet* current = Current();
  return current != nullptr ? *current : NoGuiWidgetSet();
}

TWidgetSet* SetWidgetSet(TWidgetSet* Set) noexcept {
  // Taken through WidgetSet, so the result is not null even when none was chosen; passing it back
  // restores the earlier set.
  TWidgetSet* previous = &WidgetSet();
  Current() = Set;
  return previous;
}

void UserAction(const std::function<void()>& Action) noexcept {
  try {
    Action();
  } catch (const std::exception& e) {
    Application()->MessageBox(e.what(), "Error", MB_OK | MB_ICONSTOP);
  } catch (...) {
    // Something thrown that is not a std::exception carries no text to show.
    Application()->MessageBox("Unknown error", "Error", MB_OK | MB_ICONSTOP);
  }
}

}  // namespace host
