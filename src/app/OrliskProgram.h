// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <memory>

#include "app/OrliskMain.h"
#include "app/QtPlatform.h"
#include "app_base/WorkGate.h"
#include "archive/ArchiveService.h"
#include "link/RoutedTops.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "platform/QtCallRunner.h"

namespace orlisk {

// The whole program wired together: the Qt platform, the serial link to the organizer and
// the main window. Needs a QApplication. The organizer's calls run on a worker thread of the
// call runner; everything else runs on the window's thread.
class OrliskProgram {
 public:
  OrliskProgram();

  // Runs the window's start-up and shows it, unless it starts in the tray; the archive is
  // opened once the window has shown and painted (right after the start-up in the tray).
  void Start();
  OrliskMain& window() { return *window_; }

 private:
  QtPlatform platform_;  // outlives the window (its browser's preview, its tray icon)
  QtCallRunner runner_;
  SerialTops serial_;
  RoutedTops tops_;
  ViveZir link_;
  WorkGate gate_;
  FileArchiveService archive_;
  std::unique_ptr<OrliskMain> window_;
};

}  // namespace orlisk
