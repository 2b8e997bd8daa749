// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtProgress.h"

namespace orlisk {
namespace {

constexpr int BarWidth = 100;

}  // namespace

void QtProgress::Attach(QStatusBar* bar) {
  bar_ = new QProgressBar(bar);
  bar_->setObjectName(QStringLiteral("ProgressBar"));
  bar_->setFixedWidth(BarWidth);
  bar_->setTextVisible(false);
  bar->addPermanentWidget(bar_);
  bar_->hide();
}

void QtProgress::Start(int total) {
  if (bar_ == nullptr) {
    return;
  }
  bar_->setRange(0, total > 0 ? total : 1);
  bar_->setValue(0);
  bar_->show();
}

void QtProgress::Step(int done) {
  if (bar_ != nullptr) {
    bar_->setValue(done);
  }
}

void QtProgress::Finish() {
  if (bar_ != nullptr) {
    bar_->hide();
  }
}

}  // namespace orlisk
