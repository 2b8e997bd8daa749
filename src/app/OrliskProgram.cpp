// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/OrliskProgram.h"

#include <QPointer>
#include <QTimer>

#include "app/AppWiring.h"
#include "app/ShownReport.h"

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
    : serial_(LinkOptions(platform_.settings)),
      tops_(serial_.Library(), runner_),
      link_(tops_.Library(), platform_.messages, platform_.progress, serial_),
      // Closing during work: the rest of the calls fail at once, and nobody is left to read
      // a message about it.
      gate_([this] {
        tops_.Stop();
        platform_.messages.Silence();
      }),
      window_(AppWiring(platform_.Platform(), gate_, archive_).Window(link_)) {
  platform_.Attach(*window_);
}

void OrliskProgram::Start() {
  window_->Load();
  if (window_->HiddenAtStart()) {
    QTimer::singleShot(0, window_.get(), [this] { window_->OpenArchive(); });
    return;
  }
  // After the first paint: a large archive's check must not hold up the window. A timer alone
  // would run before it, the desktop exposing the window only after a round trip.
  WhenFirstShown([window = QPointer<OrliskMain>(window_.get())](QWindow&) {
    if (window) {
      QTimer::singleShot(0, window, [window] { window->OpenArchive(); });
    }
  });
  window_->show();
}

}  // namespace orlisk
