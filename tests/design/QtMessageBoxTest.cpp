//===- tests/design/QtMessageBoxTest.cpp - The unit's notice as a real Qt message box -===//
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>

#include "Treecoll.h"
#include "host/forms/qt/QtWidgetSet.h"

namespace {

// A shut-down while the application lives (a program that unloads the library and goes on)
// shows the notice in a real box, which the user closes.
TEST(QtMessageBoxes, AShutDownWhileTheApplicationLivesShowsTheNoticeInARealBox) {
  host::qt::UseQtWidgetSet();
  QString title, text;
  bool information = false;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      text = box->text();
      information = box->icon() == QMessageBox::Information;
      box->accept();
    }
  });
  Treecoll::UnitShutdown();
  Treecoll::UnitStartup();
  host::SetWidgetSet(nullptr);
  EXPECT_EQ(title.toStdString(), "Quorvel Trees");
  EXPECT_EQ(text.toStdString().substr(0, 32), "Quorvel Trees has been unloaded.");
  EXPECT_TRUE(information);
}

}  // namespace
