//===- host/forms/qt/QtHandles.cpp - Qt widgets behind the controls -===//
//
// Each handle owns one widget and only mirrors what its control tells it. What the user does
// comes back through the control's entry points inside `UserAction`. Programmatic changes are
// made with the widget's signals blocked, so that they are not reported back as user input.
#include "QtHandles_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <unordered_map>
#include <vector>

#include "host/forms/ComCtrls.h"
#include "host/forms/ExtCtrls.h"
#include "host/forms/Forms.h"
#include "host/forms/StdCtrls.h"

namespace host::qt {

QString ToQString(const std::string& Text) {
  // The length is passed along, so a zero byte inside the text does not cut it short.
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

namespace {

QColor ToQColor(TColor Color) {
  // The high bit marks a system colour. clWindow takes the palette's Base, the background of entry
  // fields, and every other system colour takes Button.
  if ((static_cast<uint32_t>(Color) & 0x80000000u) != 0) {
    const QPalette palette = QApplication::palette();
    return Color == clWindow ? palette.color(QPalette::Base) : palette.color(QPalette::Button);
  }
  // Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
  return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// The common part of every handle: the widget's place, size, visibility and tab order.
template <class Base, class W>
class TQtControl : public Base, public TQtHandle {
 public:
  explicit TQtControl(W* Widget) : FWidget(Widget) {}
  // A Qt parent deletes its children, so the widget may be gone before its handle. The QPointer is
  // then null and the delete does nothing.
  ~TQtControl() override { delete FWidget.data(); }

  QWidget* Widget() const noexcept override { return FWidget.data(); }

  void SetParent(TWSControl* Parent) override {
    // TWSControl and TQtHandle are unrelated bases of the same handle, so only a dynamic_cast gets
    // from one to the other. A nil parent stays nil and makes the widget a top-level window.
    auto* parent = dynamic_cast<TQtHandle*>(Parent);
    FWidget->setParent(parent != nullptr ? parent->Widget() : nullptr);
  }
  void SetBounds(const TBounds& B) override {
    FWidget->setGeometry(B.Left, B.Top, B.Width, B.Height);
  }
  void SetVisible(bool Visible) override { FWidget->setVisible(Visible); }
  void SetEnabled(bool Enabled) override { FWidget->setEnabled(Enabled); }
  void SetText(const std::string&) override {}
  void SetTabOrder(const std::vector<TWSControl*>& Children) override {
    QWidget* previous = nullptr;
    for (TWSControl* child : Children) {
      // The reference cast throws std::bad_cast for a handle of another widget set. Children A, B,
      // C are linked in pairs, A to B and then B to C.
      QWidget* widget = dynamic_cast<TQtHandle&>(*child).Widget();
      if (previous != nullptr) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  }

 protected:
  W* View() const noexcept { return FWidget.data(); }

 private:
  QPointer<W> FWidget;
};

// --- Form ------------------------------------------------------------------------------------

class TQtFormWidget : public QWidget {
 public:
  explicit TQtFormWidget(TForm& Form) : FForm(Form) {}

 protected:
  // The close box closes the form the host's way; the form decides whether the window hides.
  void closeEvent(QCloseEvent* Event) override {
    // Ignoring the event keeps Qt from hiding the window itself. A non-modal form hides through
    // Close at once; a modal one stays up until the loop in ShowModal ends.
    Event->ignore();
    UserAction([this] { FForm.Close(); });
  }
  void resizeEvent(QResizeEvent* Event) override {
    QWidget::resizeEvent(Event);
    const QSize size = Event->size();
    // A size the form already has is not sent back, which stops the echo of the form's own
    // changes. Sizes set while the window is hidden are not reported either.
    if (isVisible() && (size.width() != FForm.Width() || size.height() != FForm.Height())) {
      UserAction([&] { FForm.SetClientSize(size.width(), size.height()); });
    }
  }

 private:
  TForm& FForm;
};

class TQtForm : public TQtControl<TWSForm, TQtFormWidget> {
 public:
  explicit TQtForm(TForm& Form) : TQtControl(new TQtFormWidget(Form)) {}

  void SetBounds(const TBounds& B) override {
    // A window that the user cannot size is fixed at its old size: free it for the new one.
    View()->setMinimumSize(0, 0);
    View()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // For a top-level window move places the corner of the frame and resize sets the client area,
    // as the form's bounds are meant. The setGeometry of the common version would put the client
    // area at Left and Top.
    View()->move(B.Left, B.Top);
    View()->resize(B.Width, B.Height);
    // Runs last, so that a window without sizing is fixed at the new size and not at the old one.
    ApplySizing();
  }
  void SetText(const std::string& Text) override { View()->setWindowTitle(ToQString(Text)); }
  void SetModal(bool Modal) override {
    // Qt applies a new modality only when a window is next shown, which is why ShowModal sets it
    // before Show and clears it after Hide.
    View()->setWindowModality(Modal ? Qt::ApplicationModal : Qt::NonModal);
  }
  void SetWindowStyle(const TWindowStyle& Style) override {
    FStyle = Style;
    Qt::WindowFlags flags = Style.ToolWindow ? Qt::Tool : Qt::Window;
    if (Style.StayOnTop) flags |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides the window, so its visibility is read before the call and a window that
    // was showing is shown again at the end.
    const bool visible = View()->isVisible();
    View()->setWindowFlags(flags);
    ApplySizing();
    if (visible) View()->show();
  }
  void SetColor(TColor Color) override {
    QPalette palette = View()->palette();
    palette.setColor(QPalette::Window, ToQColor(Color));
    View()->setPalette(palette);
    View()->setAutoFillBackground(true);
  }
  void SetFont(const std::string& Name, int32_t PixelHeight) override {
    QFont font(ToQString(Name));
    // Qt accepts only pixel sizes above zero, so a height of 0 or less becomes 1.
    font.setPixelSize(std::max(PixelHeight, 1));
    View()->setFont(font);
  }

 private:
  // Needs FStyle and the window's current size, so it runs after a change of either. A fixed size
  // is a minimum and a maximum set to the same value, and the sizeable case lifts both.
  void ApplySizing() {
    if (FStyle.Sizeable) {
      View()->setMinimumSize(0, 0);
      View()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
      View()->setFixedSize(View()->size());
    }
  }

  // Kept from SetWindowStyle because SetBounds has to apply the sizing rule again later.
  TWindowStyle FStyle;
};

// --- Tree view -------------------------------------------------------------------------------

// Frees a detached item and everything below it, deepest items first, without recursion per
// level (Qt's own item destructor recurses). Only leaves are taken from their parents: taking
// an item walks its whole subtree.
void DeleteItemTree(QTreeWidgetItem* Root) {
  // The stack holds the path from the root down to the item in hand. For a root R with children A
  // and B, and C below B, it grows to R, B, C; the items are then freed in the order C, B, A, R.
  std::vector<QTreeWidgetItem*> stack{Root};
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    if (item->childCount() > 0) {
      stack.push_back(item->child(item->childCount() - 1));
      continue;
    }
    stack.pop_back();
    // Only last children are pushed, so the item is its parent's last child and that index takes
    // exactly this item. The detached root has no parent and is just deleted.
    if (QTreeWidgetItem* parent = item->parent()) parent->takeChild(parent->childCount() - 1);
    delete item;
  }
}

// A click beside the nodes keeps the host's selection; Qt would clear it.
class TQtTreeWidget : public QTreeWidget {
 protected:
  void mousePressEvent(QMouseEvent* Event) override {
    if (itemAt(Event->position().toPoint()) != nullptr) QTreeWidget::mousePressEvent(Event);
  }
};

class TQtTreeView : public TQtControl<TWSTreeView, TQtTreeWidget> {
 public:
  explicit TQtTreeView(TTreeView& Control) : TQtControl(new TQtTreeWidget) {
    QTreeWidget* tree = View();
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree is also the context object, so the connection ends with it. The lambda keeps a
    // reference to the control, which must outlive the tree.
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [tree, &Control] {
      const QList<QTreeWidgetItem*> selected = tree->selectedItems();
      // A selection that becomes empty is not reported, so the control keeps its node.
      if (selected.isEmpty()) return;
      TTreeNode* node = NodeOf(selected.front());
      UserAction([&] { Control.SetSelected(node); });
    });
  }
  ~TQtTreeView() override {
    // A null view means that Qt has already deleted the tree along with its items. Otherwise the
    // items are freed here, before the base destructor deletes the tree, whose own clean-up would
    // recurse into deep branches.
    if (View() != nullptr) ClearNodes();
  }

  void ClearNodes() override {
    QTreeWidget* tree = View();
    // Taking items away can change the selection, and the control must not hear of that as a click
    // on a node.
    const QSignalBlocker block(tree);
    while (tree->topLevelItemCount() > 0) {
      DeleteItemTree(tree->takeTopLevelItem(tree->topLevelItemCount() - 1));
    }
    // The map points to the items just deleted, so it has to be emptied with them.
    FItems.clear();
  }
  void AddNode(const TTreeNode& Node) override {
    const QSignalBlocker block(View());
    auto* item = new QTreeWidgetItem(QStringList{ToQString(Node.Text())});
    // The item carries the address of its node as an integer, which NodeOf turns back into the
    // pointer. The node must therefore live as long as its item can still be selected.
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&Node)));
    if (Node.Parent() != nullptr) {
      // The parent must have been added before its children; at throws std::out_of_range for one
      // that was not.
      FItems.at(Node.Parent())->addChild(item);
    } else {
      View()->addTopLevelItem(item);
    }
    // emplace keeps an entry that exists, so the same node address must not be added twice without
    // ClearNodes in between.
    FItems.emplace(&Node, item);
  }
  void SetSelected(const TTreeNode* Node) override {
    const QSignalBlocker block(View());
    if (Node == nullptr) {
      // Qt keeps the current item apart from the selection, so both are cleared. In the other
      // branch, setting the current item also selects it, as the tree is in single selection mode.
      View()->clearSelection();
      View()->setCurrentItem(nullptr);
    } else {
      View()->setCurrentItem(FItems.at(Node));
    }
  }
  void SetIndent(int32_t Indent) override { View()->setIndentation(Indent); }
  void SetHideSelection(bool HideSelection) override {
    // Qt never hides the selection; without focus it shows it dimmed. Keeping it visible
    // means showing it in the focused colours.
    QPalette palette = QApplication::palette(View());
    // The palette was taken from the application and not from the tree, so a later change back to
    // hiding drops the colours set here.
    if (!HideSelection) {
      for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
      }
    }
    View()->setPalette(palette);
  }
  void FullExpand() override { View()->expandAll(); }

 private:
  static TTreeNode* NodeOf(QTreeWidgetItem* Item) {
    // Undoes the cast in AddNode. The pointer is not checked against FItems.
    return reinterpret_cast<TTreeNode*>(Item->data(0, Qt::UserRole).value<quintptr>());
  }

  std::unordered_map<const TTreeNode*, QTreeWidgetItem*> FItems;
};

// --- List box --------------------------------------------------------------------------------

class TQtListWidget : public QListWidget {
 public:
  explicit TQtListWidget(TListBox& List) : FList(List) {}

 protected:
  // A click beside the entries changes nothing in the host's list box; Qt would deselect.
  void mousePressEvent(QMouseEvent* Event) override {
    if (indexAt(Event->position().toPoint()).isValid()) QListWidget::mousePressEvent(Event);
  }
  // The host reports every double click in the list, on an entry or not.
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    // Qt sends a press before the double click, so an entry under the mouse has already been
    // selected through currentRowChanged when OnDblClick runs.
    if (indexAt(Event->position().toPoint()).isValid()) QListWidget::mouseDoubleClickEvent(Event);
    UserAction([this] { FList.DblClick(); });
  }

 private:
  TListBox& FList;
};

class TQtListBox : public TQtControl<TWSListBox, TQtListWidget> {
 public:
  explicit TQtListBox(TListBox& List) : TQtControl(new TQtListWidget(List)) {
    QListWidget* list = View();
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets Qt measure one entry for all of them, which holds because every item gets the same
    // height from FItemHeight.
    list->setUniformItemSizes(true);
    QObject::connect(list, &QListWidget::currentRowChanged, list, [&List](int Row) {
      // Row -1 means no current row and is not passed on. A click on row 2 calls SetItemIndex(2),
      // which comes back to this handle's SetItemIndex; the row is current by then, so nothing
      // more happens.
      if (Row >= 0) UserAction([&] { List.SetItemIndex(Row); });
    });
  }

  void ClearItems() override {
    const QSignalBlocker block(View());
    View()->clear();
  }
  void InsertItem(int32_t Index, const std::string& Text) override {
    const QSignalBlocker block(View());
    auto* item = new QListWidgetItem(ToQString(Text));
    // Only the height matters in this hint. Entries inserted after SetItemHeight take the height
    // from the field, while that method updates the ones already there.
    item->setSizeHint(QSize(0, FItemHeight));
    View()->insertItem(Index, item);
  }
  void DeleteItem(int32_t Index) override {
    const QSignalBlocker block(View());
    // takeItem gives the item to the caller, who must delete it; for a row outside the list it
    // returns null and the delete does nothing. Qt may pick another current row here, and the
    // blocked signals keep that from the control.
    delete View()->takeItem(Index);
  }
  void SetItemIndex(int32_t Index) override {
    const QSignalBlocker block(View());
    View()->setCurrentRow(Index);
  }
  void SetItemHeight(int32_t Height) override {
    FItemHeight = Height;
    for (int i = 0; i < View()->count(); ++i) View()->item(i)->setSizeHint(QSize(0, Height));
  }

 private:
  int32_t FItemHeight = 13;
};

// --- Header bar ------------------------------------------------------------------------------

class TQtHeader : public TQtControl<TWSHeader, QHeaderView> {
 public:
  explicit TQtHeader(THeader& Header)
      : TQtControl(new QHeaderView(Qt::Horizontal)), FModel(new QStandardItemModel(View())) {
    QHeaderView* bar = View();
    bar->setModel(FModel);
    bar->setStretchLastSection(false);
    bar->setSectionsClickable(false);
    bar->setHighlightSections(false);
    bar->setMinimumSectionSize(0);
    bar->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Qt emits this signal for widths set by code as well as for dragging, so the methods below
    // block the view's signals while they change it.
    QObject::connect(bar, &QHeaderView::sectionResized, bar,
                     [&Header](int Section, int, int Width) {
                       UserAction([&] { Header.SectionResized(Section, Width); });
                     });
  }

  void AddSection(const std::string& Text, int32_t Width) override {
    // Only signals sent by the view are blocked. The model's own still reach the view, which is
    // how it learns of the new column.
    const QSignalBlocker block(View());
    const int index = FModel->columnCount();
    // The old count is the new section's index: with 2 sections the new one is 2. The column must
    // exist before its text, mode and width can be set.
    FModel->setColumnCount(index + 1);
    FModel->setHeaderData(index, Qt::Horizontal, ToQString(Text));
    View()->setSectionResizeMode(index, FMode);
    View()->resizeSection(index, Width);
  }
  void SetSectionWidth(int32_t Index, int32_t Width) override {
    const QSignalBlocker block(View());
    View()->resizeSection(Index, Width);
  }
  void SetAllowResize(bool AllowResize) override {
    // The mode is kept for sections added later. Fixed stops only the user's dragging;
    // resizeSection still sets widths from code.
    FMode = AllowResize ? QHeaderView::Interactive : QHeaderView::Fixed;
    View()->setSectionResizeMode(FMode);
  }

 private:
  QStandardItemModel* FModel;  // owned by the header view
  QHeaderView::ResizeMode FMode = QHeaderView::Interactive;
};

// --- Button and panel ------------------------------------------------------------------------

class TQtButton : public TQtControl<TWSControl, QPushButton> {
 public:
  explicit TQtButton(TButton& Button) : TQtControl(new QPushButton) {
    View()->setAutoDefault(false);
    // Qt emits clicked for the mouse and the keyboard alike, and not for a disabled button.
    // TButton::Click called by code does not pass through the widget, so its handler runs once.
    QObject::connect(View(), &QPushButton::clicked, View(),
                     [&Button] { UserAction([&] { Button.Click(); }); });
  }
  void SetText(const std::string& Text) override { View()->setText(ToQString(Text)); }
};

// QFrame shows no text of its own, so the caption is kept here and painted over the frame.
class TQtPanelWidget : public QFrame {
 public:
  TQtPanelWidget() {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
  }
  void SetCaption(const QString& Caption) {
    FCaption = Caption;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* Event) override {
    // The frame is drawn first and the caption then goes into contentsRect, the area inside it.
    QFrame::paintEvent(Event);
    if (FCaption.isEmpty()) return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, FCaption);
  }

 private:
  QString FCaption;
};

class TQtPanel : public TQtControl<TWSControl, TQtPanelWidget> {
 public:
  // Takes no control, unlike the other handles, because a panel has no user action to report.
  TQtPanel() : TQtControl(new TQtPanelWidget) {}
  void SetText(const std::string& Text) override { View()->SetCaption(ToQString(Text)); }
};

}  // namespace

// The caller owns the handle, and the handle owns the window. The window keeps a reference to the
// form for its close and resize events, so the form must outlive it.
std::unique_ptr<TWSForm> MakeFormHandle(TForm& Form) {
  return std::make_unique<TQtForm>(Form);
}
std::unique_ptr<TWSTreeView> MakeTreeViewHandle(TTreeView& Control) {
  return std::make_unique<TQtTreeView>(Control);
}
std::unique_ptr<TWSListBox> MakeListBoxHandle(TListBox& List) {
  return std::make_unique<TQtListBox>(List);
}
std::unique_ptr<TWSHeader> MakeHeaderHandle(THeader& Header) {
  return std::make_unique<TQtHeader>(Header);
}
std::unique_ptr<TWSButton> MakeButtonHandle(TButton& Button) {
  return std::make_unique<TQtButton>(Button);
}
std::unique_ptr<TWSPanel> MakePanelHandle(TPanel&) {
  return std::make_unique<TQtPanel>();
}

}  // namespace host::qt
