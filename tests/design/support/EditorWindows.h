//===- tests/design/support/EditorWindows.h - The tree editor windows that are open -*- C++ -*-===//
#pragma once

#include <vector>

#include "Trcolled.h"
#include "host/Application.h"

namespace testing_forms {

/// The tree editor windows the application object owns, oldest first.
inline std::vector<Trcolled::TTreeCollEdit*> EditorWindows() {
  std::vector<Trcolled::TTreeCollEdit*> found;
  for (int i = 0; i < host::Application()->ComponentCount(); ++i) {
    if (auto* w = host::As<Trcolled::TTreeCollEdit>(host::Application()->Components(i))) {
      found.push_back(w);
    }
  }
  return found;
}

}  // namespace testing_forms
