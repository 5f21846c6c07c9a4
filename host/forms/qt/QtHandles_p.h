//===- host/forms/qt/QtHandles_p.h - Qt handles of the controls (private) -*- C++ -*-===//
//
// Not installed and not part of the API: the handle classes of the Qt widget set.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "host/forms/WidgetSet.h"

namespace host::qt {

/// What every Qt handle answers: the widget that shows its control.
class TQtHandle {
 public:
  virtual ~TQtHandle() = default;
  virtual QWidget* Widget() const noexcept = 0;
};

std::unique_ptr<TWSForm> MakeFormHandle(TForm& Form);
std::unique_ptr<TWSTreeView> MakeTreeViewHandle(TTreeView& View);
std::unique_ptr<TWSListBox> MakeListBoxHandle(TListBox& List);
std::unique_ptr<TWSHeader> MakeHeaderHandle(THeader& Header);
std::unique_ptr<TWSButton> MakeButtonHandle(TButton& Button);
std::unique_ptr<TWSPanel> MakePanelHandle(TPanel& Panel);

/// A host string as Qt text.
QString ToQString(const std::string& Text);

}  // namespace host::qt
