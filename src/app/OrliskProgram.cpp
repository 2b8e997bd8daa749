// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/OrliskProgram.h"

#include <QStatusBar>
#include <QTimer>

#include "app/AppWiring.h"
#include "web/WebFrm.h"

namespace orlisk {
namespace {

SerialOptions LinkOptions(const SettingsStore& settings) {
  SerialOptions options;
  // Read at every session, so a changed Ports/COMn takes effect without a restart. Begin runs
  // on the call runner's worker thread; QSettings is reentrant and each read has its own.
  options.configuredDevice = [&settings](int port) {
    return PortDeviceSetting(port).Read(settings);
  };
  return options;
}

}  // namespace

OrliskProgram::OrliskProgram()
    : serial_(LinkOptions(settings_)),
      tops_(serial_.Library(), runner_),
      link_(tops_.Library(), messages_, progress_, serial_),
      // Closing during work: the rest of the calls fail at once, and nobody is left to read
      // a message about it.
      gate_([this] {
        tops_.Stop();
        messages_.Silence();
      }),
      window_(AppWiring(AppPlatform{.messages = messages_,
                                    .pointer = pointer_,
                                    .status = status_,
                                    .settings = settings_,
                                    .printer = printer_,
                                    .fileDialog = fileDialog_,
                                    .word = word_,
                                    .browser = browser_,
                                    .tray = tray_},
                        gate_, archive_)
                  .Window(link_)) {
  messages_.Attach(window_.get());
  status_.Attach(window_->statusBar());
  progress_.Attach(window_->statusBar());
  fileDialog_.Attach(window_.get());
  browser_.Attach(window_->webPanel()->previewHost());
}

void OrliskProgram::Start() {
  window_->Load();
  if (!window_->HiddenAtStart()) {
    window_->show();
  }
  // After the first paint: a large archive's check must not hold up the window.
  QTimer::singleShot(0, window_.get(), [this] { window_->OpenArchive(); });
}

}  // namespace orlisk
