// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/ShownReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>

namespace orlisk {
namespace {

// Watches the application's events for the first expose of a window, and then ends.
class FirstExpose : public QObject {
 public:
  FirstExpose(QObject* application, std::function<void(QWindow&)> done)
      : QObject(application), done_(std::move(done)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose) {
      return false;
    }
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !window->isExposed()) {
      return false;
    }
    QCoreApplication::instance()->removeEventFilter(this);
    deleteLater();
    done_(*window);
    return false;
  }

 private:
  std::function<void(QWindow&)> done_;
};

}  // namespace

void WhenFirstShown(std::function<void(QWindow&)> done) {
  QCoreApplication* application = QCoreApplication::instance();
  application->installEventFilter(new FirstExpose(application, std::move(done)));
}

void ReportFirstShownWhenAsked() {
  if (!qEnvironmentVariableIsSet(ShownReportVariable)) {
    return;
  }
  WhenFirstShown([](QWindow& window) {
    std::printf("shown %dx%d\n", window.width(), window.height());
    std::fflush(stdout);
  });
}

}  // namespace orlisk
