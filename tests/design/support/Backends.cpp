//===- tests/design/support/Backends.cpp - Window tests on both widget sets -===//
#include "support/Backends.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include "host/forms/NoGui.h"
#include "host/forms/qt/QtWidgetSet.h"

namespace testing_forms {
namespace {

// Passes each action on to a host::nogui function, so no widget or Qt event takes part.
class TNoGuiUser : public TUser {
 public:
  void Click(host::TButton& Button) override { host::nogui::Click(Button); }
  void Select(host::TTreeView& View, host::TTreeNode& Node) override {
    host::nogui::Select(View, &Node);
  }
  void Select(host::TListBox& List, int32_t Index) override { host::nogui::Select(List, Index); }
  void DoubleClick(host::TListBox& List, int32_t Index) override {
    host::nogui::DoubleClick(List, Index);
  }
  void DragSectionEdge(host::THeader& Header, int32_t Index, int32_t Delta) override {
    // SizeSection is given the new width, not the change, so the distance dragged is added to the
    // current one: a width of 50 and a Delta of 10 give 60.
    host::nogui::SizeSection(Header, Index, Header.SectionWidth(Index) + Delta);
  }
  void CloseBox(host::TForm& Form) override { host::nogui::CloseWindow(Form); }
  std::optional<host::TBounds> Shown(const host::TControl&) override { return std::nullopt; }
};

template <class W>
W& WidgetAs(const host::TControl& Control) {
  // The cast gives null both for a control without a widget and for a widget of another class, so
  // either ends in the exception below instead of a null dereference.
  W* widget = dynamic_cast<W*>(host::qt::WidgetOf(Control));
  if (widget == nullptr) throw std::logic_error("control has no Qt widget of that kind");
  return *widget;
}

// `Button` is the button that changes with this event, `Held` the ones down once it has happened.
// sendEvent delivers before it returns, so the event can live on the stack.
void Send(QWidget& Target, QEvent::Type Type, QPoint At, Qt::MouseButton Button,
          Qt::MouseButtons Held) {
  QMouseEvent event(Type, QPointF(At), QPointF(Target.mapToGlobal(At)), Button, Held,
                    Qt::NoModifier);
  QApplication::sendEvent(&Target, &event);
}

class TQtUser : public TUser {
 public:
  void Click(host::TButton& Button) override {
    QTest::mouseClick(host::qt::WidgetOf(Button), Qt::LeftButton);
  }
  void Select(host::TTreeView& View, host::TTreeNode& Node) override {
    auto& tree = WidgetAs<QTreeWidget>(View);
    QTreeWidgetItem* item = ItemOf(tree, Node);
    // An item under a collapsed parent has no visible rectangle to click, so every ancestor is
    // opened first; the item itself is left as it was.
    for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
      up->setExpanded(true);
    }
    tree.scrollToItem(item);
    // The rectangle is taken after the scroll and is in viewport coordinates, which is why the
    // click goes to the viewport and not to the tree widget.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
  }
  void Select(host::TListBox& List, int32_t Index) override {
    auto& list = WidgetAs<QListWidget>(List);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, PointOf(list, Index));
  }
  void DoubleClick(host::TListBox& List, int32_t Index) override {
    auto& list = WidgetAs<QListWidget>(List);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, PointOf(list, Index));
  }
  void DragSectionEdge(host::THeader& Header, int32_t Index, int32_t Delta) override {
    auto& bar = WidgetAs<QHeaderView>(Header);
    QWidget& port = *bar.viewport();
    // The last pixel column inside the section: one that starts at 100 and is 50 wide is gripped
    // at x = 149, and a Delta of 10 lets go at 159.
    const QPoint edge(bar.sectionViewportPosition(Index) + bar.sectionSize(Index) - 1,
                      bar.height() / 2);
    Send(port, QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    // A move changes no button, hence NoButton, but the left one must be reported as held for the
    // header to see a drag.
    Send(port, QEvent::MouseMove, edge + QPoint(Delta, 0), Qt::NoButton, Qt::LeftButton);
    Send(port, QEvent::MouseButtonRelease, edge + QPoint(Delta, 0), Qt::LeftButton, Qt::NoButton);
  }
  void CloseBox(host::TForm& Form) override { host::qt::WidgetOf(Form)->close(); }
  std::optional<host::TBounds> Shown(const host::TControl& Control) override {
    const QRect r = host::qt::WidgetOf(Control)->geometry();
    return host::TBounds{r.x(), r.y(), r.width(), r.height()};
  }

 private:
  // Finds the item by position, so the widget's items must stand in the same order as the nodes.
  // The indexes are gathered from the node upwards and used backwards: for the child with index 2
  // of top-level node 0 the path is {2, 0}, read as topLevelItem(0), then child(2).
  static QTreeWidgetItem* ItemOf(QTreeWidget& Tree, const host::TTreeNode& Node) {
    std::vector<int32_t> path;
    for (const host::TTreeNode* n = &Node; n != nullptr; n = n->Parent())
      path.push_back(n->Index());
    QTreeWidgetItem* item = Tree.topLevelItem(path.back());
    for (auto i = path.rbegin() + 1; i != path.rend(); ++i) item = item->child(*i);
    return item;
  }
  static QPoint PointOf(QListWidget& List, int32_t Index) {
    // An entry has to be in view already, as nothing scrolls to it here. A negative index gives a
    // point near the bottom edge, which is free only while the entries do not fill the list.
    if (Index >= 0) return List.visualItemRect(List.item(Index)).center();
    return QPoint(List.viewport()->width() / 2, List.viewport()->height() - 2);
  }
};

}  // namespace

void BackendTest::SetUp() {
  if (OnQt()) {
    host::qt::UseQtWidgetSet();
    FUser = std::make_unique<TQtUser>();
  } else {
    host::SetWidgetSet(nullptr);
    FUser = std::make_unique<TNoGuiUser>();
  }
  // Boxes belongs to the fixture, so TearDown has to put the previous backend back before the
  // fixture is destroyed.
  FPreviousBoxes = host::Application()->SetMessageBoxBackend(&Boxes);
}

void BackendTest::TearDown() {
  host::Application()->SetMessageBoxBackend(FPreviousBoxes);
  host::SetWidgetSet(nullptr);
}

std::string BackendName(const ::testing::TestParamInfo<TBackend>& Info) {
  return Info.param == TBackend::NoGui ? "NoGui" : "Qt";
}

}  // namespace testing_forms
