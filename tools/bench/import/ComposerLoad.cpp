// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Measures a big text file through Browse into the shown composer, in its own process so that
// its peak memory is its own:
//   composer-load orlisk FILE    Orlisk's composer: Browse, shown, then one keystroke
//   composer-load plain FILE     reference: the same bytes into a bare QPlainTextEdit
// Prints "load_ms key_ms peak_kb"; for a file Browse refused, "load_ms refused peak_kb" and the
// message on standard error.
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/AppWiring.h"
#include "app/NewMemoFrm.h"
#include "app/OrliskMain.h"
#include "app/QtPlatform.h"
#include "app_base/WorkGate.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "support/RecordingPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Shows the widget and lets it lay out and paint what it holds.
void Settle(QWidget& widget) {
  widget.show();
  QApplication::processEvents();
  widget.repaint();
  QApplication::processEvents();
}

double Keystroke(QPlainTextEdit* edit) {
  edit->setFocus();
  edit->moveCursor(QTextCursor::End);
  const auto start = Clock::now();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(edit, &press);
  QApplication::sendEvent(edit, &release);
  edit->viewport()->repaint();
  return Since(start);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: composer-load orlisk|plain FILE\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  const bool orlisk = std::strcmp(argv[1], "orlisk") == 0;
  double loadMs = 0;
  double keyMs = 0;
  if (orlisk) {
    orlisk::test::Journal journal;
    orlisk::test::RecordingMessageSink messages(journal);  // a refusal must not wait for OK
    orlisk::test::RecordingFileDialog dialog(journal);
    // The browser is never loaded (the web panel is not opened); offscreen there is no
    // notification area, so the window never hides.
    orlisk::QtPlatform platform;
    platform.Use(messages);
    platform.Use(dialog);
    orlisk::SerialTops serial{orlisk::SerialOptions{}};
    orlisk::ViveZir link(serial.Library(), messages, serial);
    orlisk::WorkGate gate;
    const std::unique_ptr<orlisk::OrliskMain> owned =
        orlisk::AppWiring(platform.Platform(), gate).Window(link);
    orlisk::OrliskMain& window = *owned;
    platform.Attach(window);
    Settle(window);
    dialog.nextChoice = argv[2];
    const auto start = Clock::now();
    window.composer()->browseButton()->click();
    Settle(window);
    loadMs = Since(start);
    for (const std::string& entry : journal.entries) {
      if (entry.starts_with("message: ")) {
        std::fprintf(stderr, "composer-load: %s\n", entry.c_str());
        if (window.composer()->OrganizerBody().empty()) {
          std::printf("%.1f refused %ld\n", loadMs, PeakKb());
          return 0;
        }
      }
    }
    keyMs = Keystroke(window.composer()->memo());
    if (window.composer()->OrganizerBody().empty()) {
      std::fputs("composer-load: nothing was loaded\n", stderr);
      return 1;
    }
  } else {
    QPlainTextEdit edit;
    Settle(edit);
    const auto start = Clock::now();
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
      return 1;
    }
    edit.setPlainText(QString::fromLatin1(file.readAll()));
    Settle(edit);
    loadMs = Since(start);
    keyMs = Keystroke(&edit);
  }
  std::printf("%.1f %.2f %ld\n", loadMs, keyMs, PeakKb());
  return 0;
}
