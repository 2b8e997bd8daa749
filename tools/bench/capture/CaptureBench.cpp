// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Capture of a local 40,000-character page into the composer, from Fetch && Send to the
// composer's body filled, against a bare Qt WebEngine load of the same page (load() to
// loadFinished) measured in the same run, alternately. Prints medians and the ratio; asserts
// nothing.
//
//   capture-bench [runs]       (default 15 of each, after one unmeasured of each)

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/AppWiring.h"
#include "app/OrliskMain.h"
#include "app/QtPlatform.h"
#include "app_base/WorkGate.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "settings/Settings.h"

namespace {

constexpr int PageCharacters = 40000;
constexpr int RunLimitMs = 30000;
constexpr int SettleMs = 300;

QByteArray MakePage() {
  QByteArray page = "<html><head><title>Forty thousand</title></head><body>\n";
  const QByteArray paragraph =
      "<p>The quick brown fox jumps over the lazy dog while the organizer waits.</p>\n";
  int characters = 0;
  while (characters + 73 <= PageCharacters) {
    page += paragraph;
    characters += 73;  // the paragraph's text, as innerText gives it, without its line breaks
  }
  page += "<p>" + QByteArray(PageCharacters - characters, 'x') + "</p>\n</body></html>\n";
  return page;
}

// A figure with no measurement (a signal never seen) prints as nan.
double Median(std::vector<double> values) {
  if (values.empty()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Waits in the event loop until done() or the limit; false on the limit.
template <typename Done>
bool Wait(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > RunLimitMs) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  QTemporaryDir folder;
  // Settings (the address history) and anything the engine might keep go to the temporary
  // folder.
  qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", folder.filePath(QStringLiteral("cache")).toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);

  const QString path = folder.filePath(QStringLiteral("forty-thousand.html"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(MakePage()) < 0) {
      std::fprintf(stderr, "capture-bench: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  const QString address = QStringLiteral("file://") + path;

  // Orlisk: the real window, panel and browser; the link is never used on the composer path.
  orlisk::QtPlatform platform;  // nothing is printed nor imported; no tray host under xvfb-run
  orlisk::ComPortSetting().Write(platform.settings, " 1");
  orlisk::WorkGate gate;
  orlisk::SerialTops serial{orlisk::SerialOptions{}};
  orlisk::ViveZir link(serial.Library(), platform.messages, serial);
  const std::unique_ptr<orlisk::OrliskMain> owned =
      orlisk::AppWiring(platform.Platform(), gate).Window(link);
  orlisk::OrliskMain& window = *owned;
  platform.Attach(window);
  window.webPanel();  // made before the start-up, its preview given to the browser
  window.Load();
  window.show();
  auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
  auto* url = window.findChild<QComboBox*>(QStringLiteral("url"));
  auto* fetch = window.findChild<QPushButton*>(QStringLiteral("Command4"));

  // The references: bare pages of their own profile, one shown in a view of the preview's size
  // (the engine's work as Orlisk has it done), one never shown.
  QWebEngineProfile bareProfile;
  QWebEnginePage bare(&bareProfile);
  QWebEngineView bareView;
  bareView.setPage(&bare);
  bareView.resize(17, 17);
  bareView.show();
  QWebEnginePage hidden(&bareProfile);
  // The same view inside a window of Orlisk's size: what showing the page in a window costs.
  QWebEnginePage framed(&bareProfile);
  QWidget frame;
  frame.setFixedSize(window.size());
  QWebEngineView framedView(&frame);
  framedView.setPage(&framed);
  framedView.setGeometry(128, 112, 17, 17);
  frame.show();
  bool bareDone = false;
  QObject::connect(&hidden, &QWebEnginePage::loadFinished, [&](bool) { bareDone = true; });
  QObject::connect(&framed, &QWebEnginePage::loadFinished, [&](bool) { bareDone = true; });

  QObject::connect(&bare, &QWebEnginePage::loadFinished, [&](bool) { bareDone = true; });

  std::vector<double> clickMs;
  std::vector<double> finishedMs;
  std::vector<double> bodyMs;
  const auto captureOnce = [&]() -> double {
    window.ShowWebPanel();
    window.findChild<QRadioButton*>(QStringLiteral("MemoOpt"))->click();
    window.findChild<QCheckBox*>(QStringLiteral("HTMLChk"))->setChecked(false);
    memo->clear();
    url->setEditText(address);
    // The user opens the panel and types before pressing Fetch && Send: the preview, hidden
    // while the composer was shown, is on screen again by then.
    QElapsedTimer settle;
    settle.start();
    Wait([&] { return settle.elapsed() >= SettleMs; });
    QElapsedTimer clock;
    clock.start();
    QMetaObject::Connection watch;
    if (auto* view = window.findChild<QWebEngineView*>()) {
      watch = QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&finishedMs, clock] {
        finishedMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
      });
    }
    // The moment the body takes the text; the figure itself also counts the window's paint
    // of the panel switch that the event loop runs right after.
    const QMetaObject::Connection body =
        QObject::connect(memo, &QPlainTextEdit::textChanged, [&bodyMs, clock, memo] {
          if (!memo->document()->isEmpty()) {
            bodyMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
          }
        });
    fetch->click();
    clickMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    const bool filled = Wait([&] { return !memo->document()->isEmpty(); });
    QObject::disconnect(watch);
    QObject::disconnect(body);
    if (!filled) {
      return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
  };
  const auto bareOnce = [&](QWebEnginePage& page) -> double {
    bareDone = false;
    QElapsedTimer clock;
    clock.start();
    page.load(QUrl(address));
    if (!Wait([&] { return bareDone; })) {
      return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
  };

  // One unmeasured run of each starts the engine and warms the file cache.
  if (captureOnce() < 0 || bareOnce(bare) < 0 || bareOnce(hidden) < 0 || bareOnce(framed) < 0) {
    std::fprintf(stderr, "capture-bench: a warm-up load did not finish\n");
    return 1;
  }
  const auto captured = static_cast<int>(memo->toPlainText().size());  // about PageCharacters
  // The breakdown counts measured runs only.
  clickMs.clear();
  finishedMs.clear();
  bodyMs.clear();
  std::vector<double> orliskMs, bareMs, hiddenMs, framedMs, roundRatios;
  for (int i = 0; i < runs; ++i) {
    const double orlisk = captureOnce();
    const double reference = bareOnce(bare);
    const double unseen = bareOnce(hidden);
    const double inWindow = bareOnce(framed);
    if (orlisk < 0 || reference < 0 || unseen < 0 || inWindow < 0) {
      std::fprintf(stderr, "capture-bench: a load did not finish within %d ms\n", RunLimitMs);
      return 1;
    }
    orliskMs.push_back(orlisk);
    bareMs.push_back(reference);
    roundRatios.push_back(orlisk / reference);
    hiddenMs.push_back(unseen);
    framedMs.push_back(inWindow);
  }
  // Where the time goes: the composer taking the text, and one read of a freshly loaded
  // document in the same world Orlisk reads it from.
  const QString text = memo->toPlainText();
  std::vector<double> fillMs, readMs, noopMs;
  for (int i = 0; i < runs; ++i) {
    memo->clear();
    QElapsedTimer clock;
    clock.start();
    memo->setPlainText(text);
    fillMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    bool read = false;
    if (bareOnce(bare) < 0) {
      return 1;
    }
    clock.restart();
    bare.runJavaScript(QStringLiteral("[document.title, document.body.innerText, "
                                      "document.body.innerHTML]"),
                       QWebEngineScript::ApplicationWorld, [&](const QVariant&) { read = true; });
    if (!Wait([&] { return read; })) {
      return 1;
    }
    readMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    // A script that does nothing, right after another load: how long the page's own work after
    // loadFinished (its first frame) holds any read back.
    if (bareOnce(bare) < 0) {
      return 1;
    }
    read = false;
    clock.restart();
    bare.runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                       [&](const QVariant&) { read = true; });
    if (!Wait([&] { return read; })) {
      return 1;
    }
    noopMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }

  const double orlisk = Median(orliskMs), reference = Median(bareMs);
  std::printf("platform: %s, %d runs each (medians), page of %d characters (%d in the composer)\n",
              qPrintable(QGuiApplication::platformName()), runs, PageCharacters, captured);
  std::printf("Fetch && Send to composer filled: %.1f ms\n", orlisk);
  std::printf(
      "bare Qt WebEngine load of the same page, shown in a view of the same size: %.1f ms\n",
      reference);
  std::printf("ratio: %.2f (target at most 1.20)\n", orlisk / reference);
  // Each round's capture against the bare load measured next to it: steadier than the ratio
  // of medians when other work on the machine comes and goes.
  std::printf("median of each round's ratio: %.2f\n", Median(roundRatios));
  std::printf("bare load of a page never shown: %.1f ms (ratio %.2f)\n", Median(hiddenMs),
              orlisk / Median(hiddenMs));
  std::printf("bare load, its view inside a window of Orlisk's size: %.1f ms (ratio %.2f)\n",
              Median(framedMs), orlisk / Median(framedMs));
  std::printf(
      "of which: Fetch && Send's handler (history stored) %.1f ms, load finished after "
      "%.1f ms,\n",
      Median(clickMs), Median(finishedMs));
  std::printf("          composer's body filled after %.1f ms (the rest: the window's paint)\n",
              Median(bodyMs));
  std::printf("          composer taking the text %.1f ms, reading title, text and HTML %.1f ms\n",
              Median(fillMs), Median(readMs));
  std::printf("          a script doing nothing, run right after a load: %.1f ms\n",
              Median(noopMs));
  return 0;
}
