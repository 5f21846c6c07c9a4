//===- host/forms/WidgetSet.h - The toolkit seam of the forms -*- C++ -*-===//
//
// The controls of host/forms/ know no toolkit. Each control owns one handle, made by the
// current widget set when the control is constructed, and tells it every change of its state:
// bounds, visibility, text, items. A handle never decides anything itself; what the user does
// in a real window comes back as calls of the control's public "user" entry points
// (`TButton::Click`, `TTreeView::SetSelected`, `THeader::SectionResized`, ...), the same
// functions that code calls, wrapped in `UserAction` so that an error raised by a handler is
// reported like the host reports it instead of crossing the toolkit's event loop.
//
// Two widget sets exist: the no-GUI one (host/forms/NoGui.h, the default, for tests and
// tools without a display) and the Qt 6 Widgets one (host/forms/qt/QtWidgetSet.h). The current
// one is chosen in one place, `SetWidgetSet`; controls keep the handle they were made with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

class TControl;
class TForm;
class TTreeView;
class TTreeNode;
class TListBox;
class THeader;
class TButton;
class TPanel;

/// A control's rectangle in its parent's client coordinates (a form's: on the screen), in
/// screen pixels.
struct TBounds {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const TBounds&, const TBounds&) = default;
};

/// A colour: 0x00BBGGRR, or a system colour with the high bit set (0x80000000 | index).
using TColor = int32_t;
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);

/// The toolkit side of one control.
class TWSControl {
 public:
  virtual ~TWSControl() = default;
  /// Places the control inside `Parent` (nil: no parent, or a top-level window for a form).
  virtual void SetParent(TWSControl* Parent) = 0;
  virtual void SetBounds(const TBounds& Bounds) = 0;
  virtual void SetVisible(bool Visible) = 0;
  virtual void SetEnabled(bool Enabled) = 0;
  /// The caption of a form, button or panel; ignored by controls without one.
  virtual void SetText(const std::string& Text) = 0;
  /// The order in which the keyboard visits this control's children.
  virtual void SetTabOrder(const std::vector<TWSControl*>& Children) = 0;
};

/// How a form's window looks and stacks.
struct TWindowStyle {
  bool ToolWindow = false;  ///< small caption, no sizing border
  bool Sizeable = true;
  bool StayOnTop = false;
};

class TWSForm : public TWSControl {
 public:
  /// Called before the window is shown; a modal window blocks input to the other windows.
  virtual void SetModal(bool Modal) = 0;
  virtual void SetWindowStyle(const TWindowStyle& Style) = 0;
  virtual void SetColor(TColor Color) = 0;
  /// The font of the window and, unless they have their own, of its controls.
  virtual void SetFont(const std::string& Name, int32_t PixelHeight) = 0;
};

class TWSTreeView : public TWSControl {
 public:
  /// Removes every view node; the nodes' objects are already gone or going.
  virtual void ClearNodes() = 0;
  /// Shows `Node`, just added as the last child of its parent (or the last top-level node).
  virtual void AddNode(const TTreeNode& Node) = 0;
  /// Shows `Node` (nil: none) as the selection, without reporting it back.
  virtual void SetSelected(const TTreeNode* Node) = 0;
  virtual void SetIndent(int32_t Indent) = 0;
  virtual void SetHideSelection(bool HideSelection) = 0;
  virtual void FullExpand() = 0;
};

class TWSListBox : public TWSControl {
 public:
  virtual void ClearItems() = 0;
  /// Shows a new entry at `Index` (0 to the count).
  virtual void InsertItem(int32_t Index, const std::string& Text) = 0;
  virtual void DeleteItem(int32_t Index) = 0;
  /// Shows entry `Index` (-1: none) as selected, without reporting it back.
  virtual void SetItemIndex(int32_t Index) = 0;
  virtual void SetItemHeight(int32_t Height) = 0;
};

class TWSHeader : public TWSControl {
 public:
  virtual void AddSection(const std::string& Text, int32_t Width) = 0;
  /// Sets a width without reporting it back.
  virtual void SetSectionWidth(int32_t Index, int32_t Width) = 0;
  virtual void SetAllowResize(bool AllowResize) = 0;
};

/// Buttons and panels need nothing beyond the common operations.
using TWSButton = TWSControl;
using TWSPanel = TWSControl;

/// A toolkit: makes handles, runs the event loop and describes the screen.
class TWidgetSet {
 public:
  virtual ~TWidgetSet() = default;

  virtual std::unique_ptr<TWSForm> CreateForm(TForm& Form) = 0;
  virtual std::unique_ptr<TWSTreeView> CreateTreeView(TTreeView& View) = 0;
  virtual std::unique_ptr<TWSListBox> CreateListBox(TListBox& List) = 0;
  virtual std::unique_ptr<TWSHeader> CreateHeader(THeader& Header) = 0;
  virtual std::unique_ptr<TWSButton> CreateButton(TButton& Button) = 0;
  virtual std::unique_ptr<TWSPanel> CreatePanel(TPanel& Panel) = 0;

  /// Handles pending events, waiting for one when none is pending. An exception raised by a
  /// task given to `Post` leaves here, after the event loop has been left.
  virtual void HandleMessage() = 0;
  /// Handles the pending events without waiting.
  virtual void ProcessMessages() = 0;
  /// Runs `Task` from the event loop, after the events already pending.
  virtual void Post(std::function<void()> Task) = 0;

  virtual int32_t ScreenPixelsPerInch() = 0;
  virtual int32_t ScreenWidth() = 0;
  virtual int32_t ScreenHeight() = 0;
};

/// The widget set that new controls use; the no-GUI one until another is chosen.
TWidgetSet& WidgetSet();
/// Chooses the widget set for controls made from now on (nil: the no-GUI one) and returns the
/// previous one. The widget set must outlive every control made with it.
TWidgetSet* SetWidgetSet(TWidgetSet* Set) noexcept;

/// Runs `Action`, an answer to something the user did. An exception it raises is reported
/// through the application's message box, as the host does, and does not leave.
void UserAction(const std::function<void()>& Action) noexcept;

}  // namespace host
