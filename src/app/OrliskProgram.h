// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <memory>

#include "app/OrliskMain.h"
#include "app_base/WorkGate.h"
#include "archive/ArchiveService.h"
#include "import/DocWordApplication.h"
#include "link/RoutedTops.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "platform/LoadedBrowser.h"
#include "platform/QtCallRunner.h"
#include "platform/QtFileDialog.h"
#include "platform/QtMessageSink.h"
#include "platform/QtPointer.h"
#include "platform/QtPrinter.h"
#include "platform/QtProgress.h"
#include "platform/QtSettingsStore.h"
#include "platform/QtStatusLine.h"
#include "platform/QtTrayShell.h"

namespace orlisk {

// The whole program wired together: the Qt platform, the serial link to the organizer and
// the main window. Needs a QApplication. The organizer's calls run on a worker thread of the
// call runner; everything else runs on the window's thread.
class OrliskProgram {
 public:
  OrliskProgram();

  // Runs the window's start-up and shows it, unless it starts in the tray.
  void Start();
  OrliskMain& window() { return *window_; }

 private:
  QtSettingsStore settings_;
  QtMessageSink messages_;
  QtPointer pointer_;
  QtStatusLine status_;
  QtPrinter printer_;
  QtFileDialog fileDialog_;
  DocWordApplication word_;
  LoadedBrowser browser_;  // outlives the window, whose panel holds its preview
  QtTrayShell tray_;       // outlives the window, whose control removes its icon as it ends
  QtProgress progress_;
  QtCallRunner runner_;
  SerialTops serial_;
  RoutedTops tops_;
  ViveZir link_;
  WorkGate gate_;
  FileArchiveService archive_;
  std::unique_ptr<OrliskMain> window_;
};

}  // namespace orlisk
