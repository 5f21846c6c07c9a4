//===- tests/design/support/Backends.h - Window tests on both widget sets -*- C++ -*-===//
//
// `BackendTest` runs each test once on the no-GUI widget set and once on Qt widgets. `User()`
// acts as a person at the window would: on Qt with real mouse events sent to the widgets, on
// the no-GUI set through its user functions. Message boxes are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/Application.h"
#include "host/forms/ComCtrls.h"
#include "host/forms/ExtCtrls.h"
#include "host/forms/Forms.h"
#include "host/forms/StdCtrls.h"

namespace testing_forms {

enum class TBackend { NoGui, Qt };

/// What a person does at a window.
class TUser {
 public:
  virtual ~TUser() = default;
  virtual void Click(host::TButton& Button) = 0;
  virtual void Select(host::TTreeView& View, host::TTreeNode& Node) = 0;
  virtual void Select(host::TListBox& List, int32_t Index) = 0;
  /// Index -1: below the last entry.
  virtual void DoubleClick(host::TListBox& List, int32_t Index) = 0;
  /// Drags the right edge of a section by `Delta` pixels.
  virtual void DragSectionEdge(host::THeader& Header, int32_t Index, int32_t Delta) = 0;
  virtual void CloseBox(host::TForm& Form) = 0;
  /// Where the toolkit shows the control (its widget's geometry); none without a GUI.
  virtual std::optional<host::TBounds> Shown(const host::TControl& Control) = 0;
};

/// Records message boxes in place of showing them.
class TRecordedBoxes : public host::TMessageBoxBackend {
 public:
  int32_t MessageBox(const std::string& Text, const std::string&, int32_t) override {
    Texts.push_back(Text);
    return host::IDOK;
  }
  std::vector<std::string> Texts;
};

class BackendTest : public ::testing::TestWithParam<TBackend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  TUser& User() { return *FUser; }
  host::TWidgetSet& Set() { return host::WidgetSet(); }
  bool OnQt() const { return GetParam() == TBackend::Qt; }
  /// Handles everything pending, as the event loop does between user actions.
  void Settle() { Set().ProcessMessages(); }

  TRecordedBoxes Boxes;

 private:
  std::unique_ptr<TUser> FUser;
  host::TMessageBoxBackend* FPreviousBoxes = nullptr;
};

std::string BackendName(const ::testing::TestParamInfo<TBackend>& Info);

}  // namespace testing_forms

/// Runs the tests of `Fixture` (a BackendTest) on both widget sets.
#define RUN_ON_BOTH_WIDGET_SETS(Fixture)                                                  \
  INSTANTIATE_TEST_SUITE_P(                                                               \
      WidgetSets, Fixture,                                                                \
      ::testing::Values(::testing_forms::TBackend::NoGui, ::testing_forms::TBackend::Qt), \
      ::testing_forms::BackendName)
