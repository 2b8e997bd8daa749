// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QObject>
#include <functional>

class QEvent;
class QWindow;

namespace orlisk {

// Calls done once, the first time the desktop exposes one of the application's windows (the
// moment a person would first see it), before that window paints. Needs a QGuiApplication.
void WhenFirstShown(std::function<void(QWindow&)> done);

// Names the environment variable that makes a program report its first shown window: when it
// is set, that moment goes to standard output as one line, "shown WxH" (the window's size).
// For measuring start-up from outside; without the variable nothing is watched.
inline constexpr const char* ShownReportVariable = "ORLISK_REPORT_SHOWN";

// Starts the report when the variable is set; otherwise does nothing.
void ReportFirstShownWhenAsked();

}  // namespace orlisk
