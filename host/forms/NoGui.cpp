//===- host/forms/NoGui.cpp - The widget set without a GUI -===//
#include "host/forms/NoGui.h"

#include "host/classes/Errors.h"
#include "host/forms/ComCtrls.h"
#include "host/forms/ExtCtrls.h"
#include "host/forms/Forms.h"
#include "host/forms/StdCtrls.h"

namespace host {
namespace {

// Handles that show nothing: the controls keep all state themselves.
template <class Base>
class TSilent : public Base {
 public:
  void SetParent(TWSControl*) override {}
  void SetBounds(const TBounds&) override {}
  void SetVisible(bool) override {}
  void SetEnabled(bool) override {}
  void SetText(const std::string&) override {}
  void SetTabOrder(const std::vector<TWSControl*>&) override {}
};

// TSilent leaves the operations special to one kind of control pure virtual, so each kind adds its
// own empty ones.
class TSilentForm : public TSilent<TWSForm> {
 public:
  void SetModal(bool) override {}
  void SetWindowStyle(const TWindowStyle&) override {}
  void SetColor(TColor) override {}
  void SetFont(const std::string&, int32_t) override {}
};

class TSilentTreeView : public TSilent<TWSTreeView> {
 public:
  void ClearNodes() override {}
  void AddNode(const TTreeNode&) override {}
  void SetSelected(const TTreeNode*) override {}
  void SetIndent(int32_t) override {}
  void SetHideSelection(bool) override {}
  void FullExpand() override {}
};

class TSilentListBox : public TSilent<TWSListBox> {
 public:
  void ClearItems() override {}
  void InsertItem(int32_t, const std::string&) override {}
  void DeleteItem(int32_t) override {}
  void SetItemIndex(int32_t) override {}
  void SetItemHeight(int32_t) override {}
};

class TSilentHeader : public TSilent<TWSHeader> {
 public:
  void AddSection(const std::string&, int32_t) override {}
  void SetSectionWidth(int32_t, int32_t) override {}
  void SetAllowResize(bool) override {}
};

}  // namespace

// The form is not kept: a silent handle has nothing to report back to it.
std::unique_ptr<TWSForm> TNoGuiWidgetSet::CreateForm(TForm&) {
  return std::make_unique<TSilentForm>();
}
std::unique_ptr<TWSTreeView> TNoGuiWidgetSet::CreateTreeView(TTreeView&) {
  return std::make_unique<TSilentTreeView>();
}
std::unique_ptr<TWSListBox> TNoGuiWidgetSet::CreateListBox(TListBox&) {
  return std::make_unique<TSilentListBox>();
}
std::unique_ptr<TWSHeader> TNoGuiWidgetSet::CreateHeader(THeader&) {
  return std::make_unique<TSilentHeader>();
}
// TWSButton is an alias of TWSControl, so the plain silent handle is complete for a button.
std::unique_ptr<TWSButton> TNoGuiWidgetSet::CreateButton(TButton&) {
  return std::make_unique<TSilent<TWSControl>>();
}
std::unique_ptr<TWSPanel> TNoGuiWidgetSet::CreatePanel(TPanel&) {
  return std::make_unique<TSilent<TWSControl>>();
}

void TNoGuiWidgetSet::HandleMessage() {
  if (FTasks.empty()) {
    throw EInvalidOperation(
        "No event is pending and none can come: the no-GUI widget set shows no windows. To show "
        "them, link Quorvel::qt and call host::qt::UseQtWidgetSet() first");
  }
  // The task is moved out and removed before it runs. A task may post others or start a modal run
  // that calls HandleMessage again, and one that throws is not run a second time.
  std::function<void()> task = std::move(FTasks.front());
  FTasks.pop_front();
  task();
}

// Tasks posted by the running ones are handled too, and an exception from one leaves here with the
// rest still queued.
void TNoGuiWidgetSet::ProcessMessages() {
  while (!FTasks.empty()) HandleMessage();
}

void TNoGuiWidgetSet::Post(std::function<void()> Task) {
  FTasks.push_back(std::move(Task));
}

void TNoGuiWidgetSet::SetScreen(int32_t PixelsPerInch, int32_t Width, int32_t Height) noexcept {
  FPixelsPerInch = PixelsPerInch;
  FScreenWidth = Width;
  FScreenHeight = Height;
}

TNoGuiWidgetSet& NoGuiWidgetSet() {
  // Never destroyed: controls that live until the process ends still hold its handles.
  static TNoGuiWidgetSet* set = new TNoGuiWidgetSet;
  return *set;
}

namespace nogui {

bool Click(TButton& Button) {
  // A disabled button refuses the click here, while TButton::Click itself would run the handler.
  if (!Button.CanReceiveInput()) return false;
  UserAction([&] { Button.Click(); });
  return true;
}

bool Select(TTreeView& View, TTreeNode* Node) {
  if (!View.CanReceiveInput()) return false;
  // A nil node still counts as input taken, but the selection stays.
  if (Node != nullptr) UserAction([&] { View.SetSelected(Node); });
  return true;
}

bool Select(TListBox& List, int32_t Index) {
  if (!List.CanReceiveInput()) return false;
  // An index outside the entries is dropped here, because SetItemIndex would turn it into -1 and
  // clear the selection. With 3 entries, index 3 returns true and changes nothing.
  if (Index >= 0 && Index < List.Items().GetCount()) UserAction([&] { List.SetItemIndex(Index); });
  return true;
}

bool DoubleClick(TListBox& List, int32_t Index) {
  // The selection comes first, so the OnDblClick handler sees the new ItemIndex. The handler also
  // runs for an index outside the entries, with the old selection.
  if (!Select(List, Index)) return false;
  UserAction([&] { List.DblClick(); });
  return true;
}

bool SizeSection(THeader& Header, int32_t Index, int32_t Width) {
  if (!Header.CanReceiveInput() || !Header.AllowResize()) return false;
  UserAction([&] { Header.SectionResized(Index, Width); });
  return true;
}

bool CloseWindow(TForm& Form) {
  if (!Form.Visible()) return false;
  // During a modal run Close only sets mrCancel, so the window can still be visible on return from
  // here; ShowModal hides it when its loop ends.
  UserAction([&] { Form.Close(); });
  return true;
}

}  // namespace nogui
}  // namespace host
