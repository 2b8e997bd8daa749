#include "platform/QtStatusLine.h"

#include <QGuiApplication>
#include "TmpTrace.h"

namespace orlisk {

void QtStatusLine::SetText(std::string_view text) {
  if (bar_ == nullptr) {
    return;
  }
  bar_->showMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  TmpTrace("status set");
  // A repaint here would compose the whole window, web preview included, at every text: some
  // milliseconds each, taken from the engine's own work on the same thread during a page load.
  static const bool old = std::getenv("ORLISK_TMP_OLD") != nullptr;
  if (old) {
    bar_->repaint();
    TmpTrace("status repainted");
  }
}

void QtStatusLine::ShowNow() {
  if (bar_ != nullptr) {
    bar_->repaint();
  }
}

}  // namespace orlisk
