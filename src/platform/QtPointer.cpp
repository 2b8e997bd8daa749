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
  // The organizer call that follows blocks the event loop; show the cursor before it does.
  QGuiApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPointer::SetDefault() {
  // Qt keeps a stack of override cursors; the window's pointer is a single setting.
  while (QGuiApplication::overrideCursor() != nullptr) {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace orlisk
