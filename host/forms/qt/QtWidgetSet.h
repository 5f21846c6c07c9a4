//===- host/forms/qt/QtWidgetSet.h - The Qt 6 Widgets widget set -*- C++ -*-===//
//
// Real windows for the forms of host/forms/. The first call of `QtWidgetSet` starts Qt: it
// makes the process's QApplication unless the application made one already, and keeps it
// until the process ends. Set QT_QPA_PLATFORM=offscreen to run without a display (tests,
// screenshots).
//
// This header names no Qt type beyond a declaration of QWidget, so code that only chooses the
// widget set needs no Qt headers.
#pragma once

#include <string>

#include "host/forms/Forms.h"
#include "host/forms/WidgetSet.h"

class QWidget;

namespace host::qt {

/// The Qt widget set, Qt started on the first call. Raises `EInvalidOperation` when there is
/// neither a display nor a chosen Qt platform (QT_QPA_PLATFORM) to show windows on.
TWidgetSet& QtWidgetSet();
/// Makes the Qt widget set the current one and shows the application's message boxes as Qt
/// message boxes. Returns the previous widget set.
TWidgetSet* UseQtWidgetSet();

/// Before Qt starts: makes it draw offscreen, at `PixelsPerInch` without further scaling, so
/// that a form designed at that density keeps its pixels. Returns false, changing nothing,
/// when Qt already runs.
bool StartOffscreen(int32_t PixelsPerInch);

/// The Qt widget that shows `Control`; nil for a control made with another widget set.
QWidget* WidgetOf(const TControl& Control) noexcept;

/// Renders the client area of the window of `Form`, with its controls, into a PNG file.
/// Returns false when the form is not a Qt one or the file cannot be written.
bool SaveWindowImage(TForm& Form, const std::string& FileName);

}  // namespace host::qt
