//===- host/forms/NoGui.h - The widget set without a GUI -*- C++ -*-===//
//
// The default widget set: handles that show nothing, a queue of posted tasks as the event
// loop, and a screen of a given size and density (96 pixels per inch, 1280 x 1024 unless set).
// A modal run on it handles the posted tasks one by one; when none is left while the run goes
// on, `HandleMessage` raises `EInvalidOperation` rather than wait for input that cannot come;
// its message says how to choose the Qt widget set instead.
//
// The functions of namespace `nogui` act as the user would in a real window: each does what
// the toolkit's event does (the same control entry point, through `UserAction`) and, like a
// toolkit, ignores a control the user cannot reach (hidden or disabled, itself or a parent).
// Each returns true when the control took the input.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "host/forms/WidgetSet.h"

namespace host {

class TNoGuiWidgetSet : public TWidgetSet {
 public:
  std::unique_ptr<TWSForm> CreateForm(TForm& Form) override;
  std::unique_ptr<TWSTreeView> CreateTreeView(TTreeView& View) override;
  std::unique_ptr<TWSListBox> CreateListBox(TListBox& List) override;
  std::unique_ptr<TWSHeader> CreateHeader(THeader& Header) override;
  std::unique_ptr<TWSButton> CreateButton(TButton& Button) override;
  std::unique_ptr<TWSPanel> CreatePanel(TPanel& Panel) override;

  void HandleMessage() override;
  void ProcessMessages() override;
  void Post(std::function<void()> Task) override;

  int32_t ScreenPixelsPerInch() override { return FPixelsPerInch; }
  int32_t ScreenWidth() override { return FScreenWidth; }
  int32_t ScreenHeight() override { return FScreenHeight; }
  void SetScreen(int32_t PixelsPerInch, int32_t Width, int32_t Height) noexcept;

 private:
  std::deque<std::function<void()>> FTasks;
  int32_t FPixelsPerInch = 96;
  int32_t FScreenWidth = 1280;
  int32_t FScreenHeight = 1024;
};

/// The no-GUI widget set that `WidgetSet` falls back to.
TNoGuiWidgetSet& NoGuiWidgetSet();

namespace nogui {

/// A click on the button.
bool Click(TButton& Button);
/// A click on a view node (nil: on the empty area, which keeps the selection).
bool Select(TTreeView& View, TTreeNode* Node);
/// A click on entry `Index` of the list.
bool Select(TListBox& List, int32_t Index);
/// A double click on entry `Index` (-1: on the empty area below the entries).
bool DoubleClick(TListBox& List, int32_t Index);
/// Dragging the right edge of section `Index` until the section is `Width` wide.
bool SizeSection(THeader& Header, int32_t Index, int32_t Width);
/// The window's close box.
bool CloseWindow(TForm& Form);

}  // namespace nogui
}  // namespace host
