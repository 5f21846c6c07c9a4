//===- tests/design/support/QuietDesigner.h - A designer that ignores all -*- C++ -*-===//
#pragma once

#include <vector>

#include "host/DsgnIntf.h"

namespace testing_forms {

/// A designer for property editors under test: it selects nothing and ignores modifications.
class TQuietDesigner : public host::TFormDesigner {
  QUORVEL_CLASS(TQuietDesigner, host::TFormDesigner)

 public:
  void Modified() override {}
  void SelectComponent(host::TPersistent*) override {}
  std::vector<host::TPersistent*> GetSelections() override { return {}; }
};

}  // namespace testing_forms
