// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <memory>

#include "app/OrliskMain.h"
#include "app_base/AppServices.h"
#include "link/ViveZir.h"

namespace orlisk {

// The platform pieces the window acts through; each is the caller's and outlives the window.
struct AppPlatform {
  MessageSink& messages;
  Pointer& pointer;
  StatusLine& status;
  SettingsStore& settings;
  Printer& printer;
  FileDialog& fileDialog;
  WordApplication& word;
  Browser& browser;
  TrayShell& tray;
};

// The one way the window is wired, by the program, its tests and its benchmarks alike: the
// platform, the gate, the archive, and the organizer link (whose sessions say why one could not
// be opened).
class AppWiring {
 public:
  AppWiring(const AppPlatform& platform, WorkGate& gate, ArchiveService& archive = NoArchive())
      : platform_(platform), gate_(gate), archive_(archive) {}

  [[nodiscard]] AppServices Services() const;
  // The main window over link, not yet loaded.
  [[nodiscard]] std::unique_ptr<OrliskMain> Window(ViveZir& link) const;

 private:
  AppPlatform platform_;
  WorkGate& gate_;
  ArchiveService& archive_;
};

}  // namespace orlisk
