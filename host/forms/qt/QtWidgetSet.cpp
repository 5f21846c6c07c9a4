//===- host/forms/qt/QtWidgetSet.cpp - The Qt 6 Widgets widget set -===//
#include "host/forms/qt/QtWidgetSet.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

#include "QtHandles_p.h"
#include "host/Application.h"
#include "host/classes/Errors.h"

namespace host::qt {
namespace {

bool HasPlace(const char* Variable) {
  const char* value = std::getenv(Variable);
  return value != nullptr && *value != '\0';
}

TMessageBoxBackend*& PreviousBoxes() {
  static TMessageBoxBackend* previous = nullptr;
  return previous;
}

// A real box while the application lives; once the program has destroyed its QApplication
// there is nothing to show one on, and the backend from before Qt takes the box.
class TQtMessageBoxes : public TMessageBoxBackend {
 public:
  int32_t MessageBox(const std::string& Text, const std::string& Caption, int32_t Flags) override {
    if (QCoreApplication::instance() == nullptr) {
      TMessageBoxBackend* previous = PreviousBoxes();
      return previous != nullptr ? previous->MessageBox(Text, Caption, Flags) : IDOK;
    }
    QMessageBox box(QMessageBox::NoIcon, ToQString(Caption), ToQString(Text), QMessageBox::Ok);
    if ((Flags & MB_ICONSTOP) == MB_ICONSTOP) {
      box.setIcon(QMessageBox::Critical);
    } else if ((Flags & MB_ICONINFORMATION) == MB_ICONINFORMATION) {
      box.setIcon(QMessageBox::Information);
    }
    box.exec();
    return IDOK;
  }
};

class TQtWidgetSet : public TWidgetSet {
 public:
  TQtWidgetSet() {
    if (QCoreApplication::instance() != nullptr) return;
    if (!HasPlace("QT_QPA_PLATFORM") && !HasPlace("DISPLAY") && !HasPlace("WAYLAND_DISPLAY")) {
      throw EInvalidOperation(
          "No display to show windows on; set QT_QPA_PLATFORM=offscreen to run without one");
    }
    // Qt keeps references to the arguments for the life of the application.
    static int argc = 1;
    static char name[] = "quorvel";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // kept until the process ends, like the widgets it shows
  }

  std::unique_ptr<TWSForm> CreateForm(TForm& Form) override { return MakeFormHandle(Form); }
  std::unique_ptr<TWSTreeView> CreateTreeView(TTreeView& View) override {
    return MakeTreeViewHandle(View);
  }
  std::unique_ptr<TWSListBox> CreateListBox(TListBox& List) override {
    return MakeListBoxHandle(List);
  }
  std::unique_ptr<TWSHeader> CreateHeader(THeader& Header) override {
    return MakeHeaderHandle(Header);
  }
  std::unique_ptr<TWSButton> CreateButton(TButton& Button) override {
    return MakeButtonHandle(Button);
  }
  std::unique_ptr<TWSPanel> CreatePanel(TPanel& Panel) override { return MakePanelHandle(Panel); }

  void HandleMessage() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    RethrowPending();
  }
  void ProcessMessages() override {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    RethrowPending();
  }
  // An exception must not cross Qt's event loop: it is kept and raised again once the loop
  // has returned to HandleMessage or ProcessMessages.
  void Post(std::function<void()> Task) override {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, task = std::move(Task)] {
          try {
            task();
          } catch (...) {
            if (!FPending) FPending = std::current_exception();
          }
        },
        Qt::QueuedConnection);
  }

  int32_t ScreenPixelsPerInch() override {
    return static_cast<int32_t>(
        std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
  }
  int32_t ScreenWidth() override { return QGuiApplication::primaryScreen()->geometry().width(); }
  int32_t ScreenHeight() override { return QGuiApplication::primaryScreen()->geometry().height(); }

 private:
  void RethrowPending() {
    if (FPending) std::rethrow_exception(std::exchange(FPending, nullptr));
  }

  std::exception_ptr FPending;
};

}  // namespace

TWidgetSet& QtWidgetSet() {
  // Never destroyed: forms owned by the application object live until the process ends.
  static TQtWidgetSet* set = new TQtWidgetSet;
  return *set;
}

TWidgetSet* UseQtWidgetSet() {
  TWidgetSet& set = QtWidgetSet();
  static const bool boxesInstalled = [] {
    // A message box shown while the process ends (the unit's shut-down notice) would need Qt
    // after Qt's own globals are gone, so the previous backend comes back first.
    static TQtMessageBoxes boxes;
    PreviousBoxes() = Application()->SetMessageBoxBackend(&boxes);
    std::atexit([] { Application()->SetMessageBoxBackend(PreviousBoxes()); });
    return true;
  }();
  (void)boxesInstalled;
  return SetWidgetSet(&set);
}

bool StartOffscreen(int32_t PixelsPerInch) {
  if (QCoreApplication::instance() != nullptr) return false;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_FONT_DPI", std::to_string(PixelsPerInch).c_str(), 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  return true;
}

QWidget* WidgetOf(const TControl& Control) noexcept {
  const auto* handle = dynamic_cast<const TQtHandle*>(&Control.Handle());
  return handle != nullptr ? handle->Widget() : nullptr;
}

bool SaveWindowImage(TForm& Form, const std::string& FileName) {
  QWidget* window = WidgetOf(Form);
  if (window == nullptr) return false;
  QCoreApplication::processEvents();
  // One pixel of the picture per pixel of the layout, whatever the screen's device scaling.
  QImage picture(window->size(), QImage::Format_RGB32);
  picture.setDevicePixelRatio(1);
  window->render(&picture);
  return picture.save(ToQString(FileName), "PNG");
}

}  // namespace host::qt
