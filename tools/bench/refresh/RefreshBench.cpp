// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// refresh-bench: the memo browser's Refresh of 256 full memos (256-byte titles, 3584-byte
// bodies) against organizer-sim throttled to 115200 baud, through the real panel and the real
// serial client, archiving what it read into a new archive file. Prints the elapsed time against
// the line-rate minimum for the memo bytes that came back (titles and bodies at 11520 bytes a
// second, 8N1), and their ratio.
//
//   refresh-bench [--memos N]   (N from 1 to 256, default 256)
//
// The memos are stored beforehand over an unthrottled line; only Refresh is timed. Runs with
// QT_QPA_PLATFORM=offscreen unless a platform is given.

#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppWiring.h"
#include "app/OrliskMain.h"
#include "app/QtPlatform.h"
#include "app_base/WorkGate.h"
#include "archive/ArchiveService.h"
#include "bench/BenchSupport.h"
#include "link/Records.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "platform/QtPrinter.h"
#include "sim/harness/SimulatorProcess.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

constexpr int Baud = 115200;
constexpr double LineBytesPerSecond = Baud / 10.0;
constexpr double Target = 1.05;
constexpr int Port = 1;

class Bench {
 public:
  explicit Bench(fs::path folder)
      : folder_(std::move(folder)),
        tops_(SerialOptions{Baud, [this](int port) { return port == Port ? Link() : ""; }}),
        link_(tops_.Library(), messages_, tops_),
        printer_(QString::fromStdString((folder_ / "unused.pdf").string())) {
    platform_.Use(messages_);
    platform_.Use(printer_);
  }

  bool StartSimulator(bool throttled) {
    sim_.reset();
    sim_ = sim::StartReadySimulator(folder_, Link(), (folder_ / "store").string(),
                                    throttled ? Baud : 0, "refresh-bench");
    return sim_ != nullptr;
  }

  // Full memos through the link's own upload: each one part, 256-byte title, 3584-byte body.
  bool Seed(int memos) {
    if (!bench::SeedFullMemos(link_, Port, memos, "refresh-bench") || messages_.count != 0) {
      std::fprintf(stderr, "refresh-bench: could not store the memos to refresh\n");
      return false;
    }
    return true;
  }

  int Refresh(int memos) {
    const std::unique_ptr<OrliskMain> owned =
        AppWiring(platform_.Platform(), gate_, archive_).Window(link_);
    OrliskMain& window = *owned;
    platform_.Attach(window);
    ComPortSetting().Write(platform_.settings, " 1");
    window.Load();
    window.ShowMemoList();
    window.show();
    auto* refresh = window.findChild<QPushButton*>(QStringLiteral("MemoRefresh"));

    const auto start = Wall::now();
    refresh->click();
    const double seconds = std::chrono::duration<double>(Wall::now() - start).count();

    const MemoCache& cache = link_.memoList.Cache();
    uint64_t payload = 0;
    for (const MemoCacheEntry& entry : cache.entries) {
      payload += static_cast<uint16_t>(GetLE16(entry.titleLength, 0));
      payload += static_cast<uint16_t>(GetLE16(entry.bodyLength, 0));
    }
    const QString position = window.findChild<QLabel*>(QStringLiteral("PosLbl"))->text();
    if (window.state().MemoCount != memos || messages_.count != 0 ||
        payload != static_cast<uint64_t>(memos) *
                       (memo_record::TitleCapacity + memo_record::BodyCapacity)) {
      std::fprintf(stderr, "refresh-bench: Refresh gave %d memos, %llu bytes, \"%s\"\n",
                   window.state().MemoCount, static_cast<unsigned long long>(payload),
                   position.toUtf8().constData());
      return 1;
    }
    const double minimum = static_cast<double>(payload) / LineBytesPerSecond;
    const double ratio = seconds / minimum;
    std::printf("refresh: %d full memos (256-byte titles, 3584-byte bodies) through the panel\n",
                memos);
    std::printf("  shown             \"%s\"\n", position.toUtf8().constData());
    std::printf("  elapsed           %.2f s\n", seconds);
    std::printf("  memo bytes        %llu\n", static_cast<unsigned long long>(payload));
    std::printf("  line-rate minimum %.2f s\n", minimum);
    std::printf("  ratio             %.3f (target at most %.2f: %s)\n", ratio, Target,
                ratio <= Target ? "met" : "missed");
    return 0;
  }

 private:
  [[nodiscard]] std::string Link() const { return (folder_ / "avigo").string(); }

  fs::path folder_;
  bench::PrintedMessages messages_{"refresh-bench: the program"};
  // The window needs a file dialog and a browser; Refresh uses neither (the web panel is never
  // opened). Offscreen there is no notification area, so the window never hides.
  QtPlatform platform_;
  SerialTops tops_;
  ViveZir link_;
  QtPrinter printer_;
  WorkGate gate_;
  FileArchiveService archive_{folder_ / "archive.sqlite"};  // the Refresh archives, as always
  std::unique_ptr<sim::SimulatorProcess> sim_;
};

int Run(int memos) {
  const bench::RunFolder run("refresh-bench", "orlisk-refresh-bench");
  if (!run.Made()) {
    return 1;
  }
  const fs::path& folder = run.Path();
  int status = 1;
  {
    Bench bench(folder);
    std::printf("refresh-bench: organizer-sim throttled to %d baud, %.0f bytes/s each way\n\n",
                Baud, LineBytesPerSecond);
    if (bench.StartSimulator(false) && bench.Seed(memos) && bench.StartSimulator(true)) {
      status = bench.Refresh(memos);
    }
  }
  return status;
}

}  // namespace
}  // namespace orlisk

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int memos = 256;
  if (!orlisk::bench::ReadCounts(argc, argv, {{"--memos", &memos, 1, 256}})) {
    std::fprintf(stderr, "usage: refresh-bench [--memos N]   (N from 1 to 256, default 256)\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The settings go to a folder of the run's own, never to the user's configuration.
  const orlisk::bench::RunFolder config("refresh-bench", "orlisk-refresh-bench-config");
  if (!config.Made()) {
    return 1;
  }
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path().string()));
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orlisk"));
  return orlisk::Run(memos);
}
