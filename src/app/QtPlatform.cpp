// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/QtPlatform.h"

#include <QStatusBar>

#include "web/WebFrm.h"

namespace orlisk {

AppPlatform QtPlatform::Platform() {
  return AppPlatform{.messages = *messages_,
                     .pointer = pointer,
                     .status = status,
                     .settings = settings,
                     .printer = *printer_,
                     .fileDialog = *fileDialog_,
                     .word = word,
                     .browser = browser,
                     .tray = tray};
}

void QtPlatform::Attach(OrliskMain& window) {
  messages.Attach(&window);
  status.Attach(window.statusBar());
  progress.Attach(window.statusBar());
  fileDialog.Attach(&window);
  window.WhenWebPanelMade([this](WebFrm& panel) { browser.Attach(panel.previewHost()); });
}

}  // namespace orlisk
