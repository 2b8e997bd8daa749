// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The window's program, as the module that orlisk loads when it runs without a subcommand.

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "app/DeferredIconStyle.h"
#include "app/OrliskProgram.h"
#include "app/ProgramIcon.h"
#include "app/ShownReport.h"

extern "C" __attribute__((visibility("default"))) int OrliskWindowMain(int argc, char* argv[]) {
  QApplication application(argc, argv);
  orlisk::DeferStyleIcons();
  QApplication::setApplicationName(QStringLiteral("Orlisk"));
  // The desktop finds the program's menu entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.orlisk.Orlisk"));
  // Every window takes the program's icon from the application, given once the first one has
  // shown and painted: decoding its pictures before would hold that window back.
  orlisk::WhenFirstShown([](QWindow&) {
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(orlisk::ProgramIcon()); });
  });
  // Installed last, so it reports before the icon is asked for.
  orlisk::ReportFirstShownWhenAsked();
  orlisk::OrliskProgram program;
  program.Start();
  return QApplication::exec();
}
