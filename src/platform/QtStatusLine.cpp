#include "platform/QtStatusLine.h"

#include <QGuiApplication>

namespace orlisk {

void QtStatusLine::SetText(std::string_view text) {
  if (bar_ == nullptr) {
    return;
  }
  bar_->showMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // Texts set before a blocking organizer call must be on screen while it runs.
  bar_->repaint();
}

}  // namespace orlisk
