// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Orlisk's window on COM1, which is organizer-sim's pseudo-terminal in a folder of its own,
// over the real serial client, with recording fakes of the platform and the archive in memory.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "app/AppWiring.h"
#include "app/OrliskMain.h"
#include "import/DocWordApplication.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "sim/harness/SimulatorProcess.h"
#include "support/MemoryArchive.h"
#include "support/RecordingAppPlatform.h"

namespace orlisk::test {

using namespace std::chrono_literals;
using sim::ListedMemo;
using sim::SimulatorProcess;

// Wires a window to the real serial client, whose port 1 leads to a path in a temporary folder,
// and runs a simulator process behind that path. Constructing a Program loads the window but
// starts no simulator, so StartSimulator has to come before any step that needs the line. Input
// goes in through widgets found by object name; what happened is read back from the labels, the
// journal or the store file.
inline constexpr int SimPort = 1;
// Members are built top to bottom and destroyed in reverse: the window goes first, then the
// simulator, and the folder holding the link and the store goes last.
struct Program {
  QTemporaryDir folder;
  test::Journal journal;
  test::RecordingMessageSink messages{journal};
  test::RecordingAppPlatform platform{journal, messages};  // with the word processor below
  test::MemorySettingsStore& settings = platform.settings;
  orlisk::DocWordApplication word;
  orlisk::WorkGate gate;
  test::MemoryArchiveService archive;
  // The callback keeps this, so a Program has to stay at one address. Ports other than SimPort get
  // an empty path.
  orlisk::SerialTops tops{orlisk::SerialOptions{
      115200, [this](int port) { return port == SimPort ? LinkPath() : std::string(); }}};
  orlisk::ViveZir link{tops.Library(), messages, tops};
  std::unique_ptr<SimulatorProcess> sim;
  std::unique_ptr<orlisk::OrliskMain> window;

  Program() {
    // The word processor and the port are set before the window is wired and loaded, so whatever
    // it reads then finds them.
    platform.Use(word);
    settings.Write("Orlisk", "Configuration", "ComPort", " 1");
    window = orlisk::AppWiring(platform.Platform(), gate, archive).Window(link);
    window->Load();
  }

  [[nodiscard]] std::string LinkPath() const { return folder.filePath("avigo").toStdString(); }
  [[nodiscard]] std::string StorePath() const { return folder.filePath("store").toStdString(); }

  // (Re)starts the simulator on the same store, so memos survive a change of flags.
  bool StartSimulator(std::vector<std::string> flags = {}) {
    // The old process goes first; otherwise the new one would be constructed while the old still
    // had the same link and store.
    sim.reset();
    std::vector<std::string> args = {"--link",       LinkPath(),
                                     "--store",      StorePath(),
                                     "--categories", "Work,Home,Ideas,Trips,Books,Music,Misc,Old"};
    args.insert(args.end(), flags.begin(), flags.end());
    sim = std::make_unique<SimulatorProcess>(folder.path().toStdString(), "sim", args);
    return sim->Started() && sim->WaitForLine("ready on " + LinkPath(), 10s);
  }

  std::vector<ListedMemo> Listed() const {
    // Reads the store file, not the line. A failed read gives an empty list, just as an empty
    // store does.
    orlisk::Result<std::vector<ListedMemo>> memos =
        orlisk::sim::ListStore(folder.path().toStdString(), StorePath());
    return memos ? std::move(memos).Value() : std::vector<ListedMemo>{};
  }

  template <typename T>
  T* Find(const char* name) const {
    // Null when no child has this type and name; the helpers below dereference the result, so
    // their names must exist.
    return window->findChild<T*>(QLatin1String(name));
  }
  void Click(const char* name) { Find<QPushButton>(name)->click(); }
  void Menu(const char* item) { window->findChild<QAction*>(QLatin1String(item))->trigger(); }

  void Send(const QString& title, const QString& body) {
    Find<QLineEdit>("Title")->setText(title);
    Find<QPlainTextEdit>("Memo")->setPlainText(body);
    Click("Command1");
  }
  [[nodiscard]] QString Shown() const {
    return Find<QLabel>("PosLbl")->text() + " " + Find<QLineEdit>("MemoTitle")->text() + " [" +
           Find<QLabel>("CatLabel")->text() + "]";
  }
  [[nodiscard]] QStringList Messages() const {
    QStringList texts;
    for (const std::string& entry : journal.entries) {
      // The prefix is nine characters long, hence substr(9); other journal entries are skipped.
      if (entry.starts_with("message: ")) {
        texts << QString::fromStdString(entry.substr(9));
      }
    }
    return texts;
  }
};

inline bool HavePseudoTerminals() {
  // O_NOCTTY keeps the probe from becoming the controlling terminal of the test process.
  const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (probe < 0) {
    return false;
  }
  ::close(probe);
  return true;
}

}  // namespace orlisk::test
