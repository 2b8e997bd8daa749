#include "platform/QtStatusLine.h"

namespace orlisk {

void QtStatusLine::SetText(std::string_view text) {
  if (bar_ == nullptr) {
    return;
  }
  // Painted with the window's next paint. A repaint here would compose the whole window, web
  // preview included, at every text: milliseconds each, taken from the engine's work on this
  // thread while a page loads.
  bar_->showMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void QtStatusLine::ShowNow() {
  if (bar_ != nullptr) {
    bar_->repaint();
  }
}

}  // namespace orlisk
