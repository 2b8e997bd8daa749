// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include "app/AppWiring.h"
#include "app/OrliskMain.h"
#include "import/DocWordApplication.h"
#include "platform/LoadedBrowser.h"
#include "platform/QtFileDialog.h"
#include "platform/QtMessageSink.h"
#include "platform/QtPointer.h"
#include "platform/QtPrinter.h"
#include "platform/QtProgress.h"
#include "platform/QtSettingsStore.h"
#include "platform/QtStatusLine.h"
#include "platform/QtTrayShell.h"

namespace orlisk {

// The window's platform as the program has it: the Qt piece of each interface, plus the
// progress the link reports to. A benchmark may put a piece of its own in place of one (Use),
// e.g. a message sink that prints instead of waiting for OK. Needs a QApplication; outlives the
// window it is attached to (the browser's preview and the tray icon are the window's to end).
class QtPlatform {
 public:
  QtPlatform() = default;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  void Use(MessageSink& own) { messages_ = &own; }
  void Use(FileDialog& own) { fileDialog_ = &own; }
  void Use(Printer& own) { printer_ = &own; }

  // The pieces in use, for AppWiring.
  [[nodiscard]] AppPlatform Platform();
  // Places the message boxes and the file dialog over window, the status line and the progress
  // in its status bar, and the browser's preview in its web panel once that is made.
  void Attach(OrliskMain& window);

  QtSettingsStore settings;
  QtMessageSink messages;
  QtPointer pointer;
  QtStatusLine status;
  QtPrinter printer;
  QtFileDialog fileDialog;
  DocWordApplication word;
  LoadedBrowser browser;
  QtTrayShell tray;
  QtProgress progress;

 private:
  MessageSink* messages_ = &messages;
  FileDialog* fileDialog_ = &fileDialog;
  Printer* printer_ = &printer;
};

}  // namespace orlisk
