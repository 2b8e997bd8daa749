// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtPointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace orlisk {

void QtPointer::SetBusy() {
  if (QGuiApplication::overrideCursor() != nullptr) {
    QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // No event processing here: it would run whatever events are pending (a page that just
  // finished loading, for one) inside the command that set the pointer. Qt hands the cursor
  // to the window system at once (xcb flushes the change), so the organizer call that
  // follows may block the event loop.
}

void QtPointer::SetDefault() {
  // Qt keeps a stack of override cursors; the window's pointer is a single setting.
  while (QGuiApplication::overrideCursor() != nullptr) {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace orlisk
