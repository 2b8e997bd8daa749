// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The real main window with the real Qt WebEngine browser and the real serial client, over
// recording fakes of the rest of the platform. Pages come from a loopback HTTP server or from
// files in the test's folder; the organizer, when a test needs one, is organizer-sim on a
// pseudo-terminal.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/AppWiring.h"
#include "app/OrliskMain.h"
#include "app_base/WorkGate.h"
#include "import/DocWordApplication.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "platform/LoadedBrowser.h"
#include "sim/harness/SimulatorProcess.h"
#include "support/RecordingAppPlatform.h"
#include "support/RecordingPlatform.h"
#include "tests/web/LoopbackServer.h"

namespace orlisk::test {

struct BrowserFixture {
  QTemporaryDir folder;
  LoopbackServer server;
  Journal journal;
  RecordingMessageSink messages{journal};
  RecordingAppPlatform platform{journal, messages};  // with the word processor and browser below
  RecordingPointer& pointer = platform.pointer;
  RecordingStatusLine& status = platform.status;
  MemorySettingsStore& settings = platform.settings;
  RecordingPrinter& printer = platform.printer;
  RecordingFileDialog& fileDialog = platform.fileDialog;
  RecordingTrayShell& tray = platform.tray;
  DocWordApplication word;  // Browse in the composer; unused by these tests
  LoadedBrowser browser;
  WorkGate gate;
  SerialTops tops{
      SerialOptions{115200, [this](int port) { return port == 1 ? LinkPath() : std::string(); }}};
  ViveZir link{tops.Library(), messages, tops};
  std::unique_ptr<sim::SimulatorProcess> simulator;
  std::unique_ptr<OrliskMain> window;

  // The browser's limits: its own unless a test shortens them.
  explicit BrowserFixture(BrowserLimits limits = {});
  ~BrowserFixture();

  [[nodiscard]] std::string LinkPath() const;
  [[nodiscard]] std::string StorePath() const;
  // Starts organizer-sim on COM1; false when it did not get ready.
  [[nodiscard]] bool StartSimulator();
  // What the simulator's store holds, as `organizer-sim --list` prints it.
  [[nodiscard]] std::vector<sim::ListedMemo> Memos() const;

  // The program's wiring over the recording platform and the serial client.
  AppWiring Wiring();
  // Builds and loads the window, shows it and opens the web panel; the journal then starts
  // empty.
  void OpenWebPanel();
  // Writes a page into the test's folder; its file:// address.
  QString WriteFile(const QString& name, const QByteArray& content) const;

  // Types an address, chooses where the page goes and presses Fetch && Send.
  void Fetch(const QString& address, bool direct, bool asHtml = false);
  // Waits (bounded) until n captures have begun and the status line is empty again.
  [[nodiscard]] bool WaitForCaptures(int n, int milliseconds = 20000) const;
  [[nodiscard]] int Count(const QString& entry) const;
  [[nodiscard]] QStringList Entries() const;
  [[nodiscard]] QStringList Messages() const;

  template <typename T>
  T* Find(const char* name) const {
    return window->findChild<T*>(QLatin1String(name));
  }
  [[nodiscard]] QString ComposerTitle() const { return Find<QLineEdit>("Title")->text(); }
  [[nodiscard]] QString ComposerBody() const { return Find<QPlainTextEdit>("Memo")->toPlainText(); }
};

// Sets what Qt WebEngine needs before the application exists: no sandbox when run as root
// (Chromium refuses otherwise), a home of its own so nothing lands in the user's folders. Like
// Orlisk, the tests start without the OpenGL context the engine shares: the browser makes it.
void PrepareBrowserTests(const QString& home);

}  // namespace orlisk::test
