// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtStatusLine.h"

#include "platform/QtText.h"

namespace orlisk {

void QtStatusLine::Attach(QStatusBar* bar) {
  bar_ = bar;
  text_ = new QLabel(bar);
  text_->setObjectName(QStringLiteral("StatusText"));
  // Takes the width the bar has and clips a longer text, so no text can widen the window.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  text_->setTextFormat(Qt::PlainText);
  bar->insertPermanentWidget(0, text_, 1);
}

void QtStatusLine::SetText(std::string_view text) {
  if (text_ == nullptr) {
    return;
  }
  // Painted with the window's next paint. A repaint here would compose the whole window, web
  // preview included, at every text: milliseconds each, taken from the engine's work on this
  // thread while a page loads.
  text_->setText(FromUtf8(text));
  // A line wider than the bar is clipped at its end; pointing at it shows it whole.
  text_->setToolTip(text_->text());
}

void QtStatusLine::ShowNow() {
  if (bar_ != nullptr) {
    bar_->repaint();
  }
}

}  // namespace orlisk
