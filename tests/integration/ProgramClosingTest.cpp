// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The whole program against organizer-sim over a pseudo-terminal: Orlisk's own wiring (the
// Qt platform, the call runner's worker thread, the serial client) and its real window.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "app/NewMemoFrm.h"
#include "app/OrliskProgram.h"
#include "app/ShownReport.h"
#include "archive/MemoArchive.h"
#include "link/serial/LinkTiming.h"
#include "platform/QtSettingsStore.h"
#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

class ProgramClosingTest : public LinkFixture {
 protected:
  // The settings the program reads: COM1, and COM1 is this test's simulator link.
  void WriteSettings() {
    QtSettingsStore settings;
    settings.Write("Orlisk", "Configuration", "ComPort", " 1");
    settings.Write("Orlisk", "Ports", "COM1", LinkPath());
  }
};

// The desktop asks the program to close while the fifth part of twelve is on its way: the
// call at hand ends, the rest fail at once, the session is closed and the program ends, all
// within the bound of the one call. Every part the progress bar counted was stored, once.
TEST_F(ProgramClosingTest, CloseDuringATwelvePartSendEndsAfterTheCallAtHand) {
  StartSimulator({"--baud", "115200"});
  WriteSettings();
  OrliskProgram program;
  program.Start();
  OrliskMain& window = program.window();
  window.composer()->title()->setText(QStringLiteral("T"));
  window.composer()->memo()->setPlainText(QString(40000, QLatin1Char('x')));
  auto* bar = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
  ASSERT_NE(bar, nullptr);

  bool closeAsked = false;
  std::optional<Wall::time_point> fourStored;
  Wall::time_point closedAt;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!fourStored && bar->isVisible() && bar->value() >= 4) {
      fourStored = Wall::now();
    }
    // Some way into the fifth part's store, which takes about 350 ms at this rate.
    if (!closeAsked && fourStored && Wall::now() - *fourStored >= 150ms) {
      closeAsked = true;
      closedAt = Wall::now();
      window.close();
    }
  });
  watcher.start(1ms);
  // A fault must not hang the suite: the program is made to end after a minute in any case.
  QTimer::singleShot(60s, [] { QApplication::exit(2); });
  QTimer::singleShot(0,
                     [&] { window.findChild<QPushButton*>(QStringLiteral("Command1"))->click(); });

  EXPECT_EQ(QApplication::exec(), 0);
  const Wall::duration ending = Wall::now() - closedAt;
  ASSERT_TRUE(closeAsked) << "the progress bar never showed four parts stored";
  EXPECT_FALSE(window.isVisible());
  EXPECT_LE(ending, timing::CallLimit + timing::EndWait + 1s);
  // The last count the bar was given, hidden since.
  const int reported = bar->value();
  EXPECT_FALSE(bar->isVisible());

  EXPECT_EQ(StopSimulator(), 0);
  std::map<std::string, int> stored;
  for (const ListedMemo& memo : ListedMemos()) {
    ++stored[memo.title];
  }
  EXPECT_GE(reported, 4);
  EXPECT_LT(stored.size(), 12u) << "the send was not cut short";
  EXPECT_GE(static_cast<int>(stored.size()), reported);
  for (const auto& [title, count] : stored) {
    EXPECT_EQ(count, 1) << title << " stored more than once";
  }
  for (int part = 1; part <= reported; ++part) {
    EXPECT_EQ(stored.count("T  " + std::to_string(part) + " of 12"), 1u) << "part " << part;
  }
}

// The archive, whose check reads the whole file, is opened once the window has shown: not
// before the desktop first exposes the window, and without anything that asks for it.
TEST(ProgramStartTest, OpensTheArchiveOnlyOnceTheWindowHasShown) {
  const std::filesystem::path archive = MemoArchive::DefaultPath();
  std::error_code ignored;
  std::filesystem::remove(archive, ignored);
  QtSettingsStore().Write("Orlisk", "Configuration", "ComPort", " 1");
  OrliskProgram program;
  std::optional<bool> openAtFirstExpose;
  WhenFirstShown([&](QWindow&) { openAtFirstExpose = std::filesystem::exists(archive); });
  program.Start();
  const Wall::time_point limit = Wall::now() + 10s;
  while (!std::filesystem::exists(archive) && Wall::now() < limit) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  ASSERT_TRUE(openAtFirstExpose.has_value()) << "the window was never exposed";
  EXPECT_FALSE(*openAtFirstExpose);
  EXPECT_TRUE(std::filesystem::exists(archive));
}

}  // namespace
}  // namespace orlisk::test

int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  // The program's settings live in a folder of this run, not the user's.
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("orlisk-program-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("XDG_DATA_HOME", config.c_str(), 1);  // and its archive
  QApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  return result;
}
