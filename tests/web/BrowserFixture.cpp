// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tests/web/BrowserFixture.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <chrono>

#include "web/WebFrm.h"

namespace orlisk::test {

using namespace std::chrono_literals;

void PrepareBrowserTests(const QString& home) {
  if (::geteuid() == 0) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  }
  // The XDG variables are set along with HOME because values inherited from the caller would take
  // precedence over folders derived from HOME.
  qputenv("HOME", home.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
}

// Port 1 is the one port for which the lookup given to tops returns LinkPath(); any other number
// gets an empty path.
BrowserFixture::BrowserFixture(BrowserLimits limits) : browser(limits) {
  platform.Use(word);
  platform.Use(browser);
  settings.Write("Orlisk", "Configuration", "ComPort", " 1");
}

// The window goes first, while the link, browser and platform it was built over still exist. The
// session then closes before the simulator at its other end stops.
BrowserFixture::~BrowserFixture() {
  window.reset();
  link.sessions.CloseLinkSession();
  if (simulator) {
    (void)simulator->Stop();
  }
}

// The simulator's --link and the serial client's port lookup both take this path, so they meet at
// the same place.
std::string BrowserFixture::LinkPath() const {
  return (folder.path() + QStringLiteral("/avigo")).toStdString();
}

std::string BrowserFixture::StorePath() const {
  return (folder.path() + QStringLiteral("/memos.store")).toStdString();
}

bool BrowserFixture::StartSimulator() {
  simulator = std::make_unique<sim::SimulatorProcess>(
      folder.path().toStdString(), "sim",
      std::vector<std::string>{"--link", LinkPath(), "--store", StorePath()});
  return simulator->Started() && simulator->WaitForLine("ready on " + LinkPath(), 10s);
}

// A failed listing logs a warning and returns an empty list, the same result as an empty store.
std::vector<sim::ListedMemo> BrowserFixture::Memos() const {
  Result<std::vector<sim::ListedMemo>> memos =
      sim::ListStore(folder.path().toStdString(), StorePath());
  if (!memos) {
    qWarning("organizer-sim --list: %s", memos.Reason().c_str());
    return {};
  }
  return std::move(memos).Value();
}

AppWiring BrowserFixture::Wiring() {
  return AppWiring(platform.Platform(), gate);
}

void BrowserFixture::OpenWebPanel() {
  window = Wiring().Window(link);
  // The preview host belongs to the window, so the browser can attach only once the window is
  // built.
  browser.Attach(window->webPanel()->previewHost());
  window->Load();
  window->show();
  journal.Clear();
  window->ShowWebPanel();
  journal.Clear();
}

QString BrowserFixture::WriteFile(const QString& name, const QByteArray& content) const {
  const QString path = folder.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
    qWarning("cannot write %s", qPrintable(path));
  }
  return QStringLiteral("file://") + path;
}

void BrowserFixture::Fetch(const QString& address, bool direct, bool asHtml) {
  Find<QRadioButton>(direct ? "AvigoOpt" : "MemoOpt")->click();
  // With direct set, asHtml is ignored and the check box keeps its state.
  if (!direct) {
    auto* html = window->findChild<QAbstractButton*>(QStringLiteral("HTMLChk"));
    html->setChecked(asHtml);
  }
  Find<QComboBox>("url")->setEditText(address);
  Find<QPushButton>("Command4")->click();
}

int BrowserFixture::Count(const QString& entry) const {
  return static_cast<int>(Entries().count(entry));
}

// Captures count from the journal's last Clear(), so a second fetch without one needs n = 2. The
// count rises when a capture begins; the empty status line marks its end. qWaitFor keeps
// processing events meanwhile and gives false on timeout.
bool BrowserFixture::WaitForCaptures(int n, int milliseconds) const {
  return QTest::qWaitFor(
      [&] { return Count(QStringLiteral("status: 'Sending..'")) >= n && status.text.empty(); },
      milliseconds);
}

QStringList BrowserFixture::Entries() const {
  QStringList list;
  for (const std::string& e : journal.entries) {
    list << QString::fromStdString(e);
  }
  return list;
}

QStringList BrowserFixture::Messages() const {
  QStringList list;
  for (const QString& e : Entries()) {
    if (e.startsWith(QStringLiteral("message: "))) {
      // The prefix is 9 characters long: "message: Error: x" yields "Error: x".
      list << e.mid(9);
    }
  }
  return list;
}

}  // namespace orlisk::test
