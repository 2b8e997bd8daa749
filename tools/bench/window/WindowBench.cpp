// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// window-bench: how alive Orlisk's window stays while the organizer works. It runs the whole
// program (its window, the call runner's worker thread, the serial client) against
// organizer-sim throttled to 115200 baud, with a 10 ms timer on the window's thread, and
// prints for a Send of one 40000-character memo through the composer and a Refresh of full
// memos (256-byte titles, 3584-byte bodies) through the memo browser:
//   longest timer gap   the longest time between two ticks while the command runs (target at
//                       most 50 ms), next to the longest gap of the idle window in this run
//   line-rate use       Send: payload bytes / (elapsed seconds x line bytes per second), through
//                       the window and, as the reference in this run, straight through the
//                       serial client on the window's thread (target at least 0.95)
//   line-rate ratio     Refresh: elapsed seconds / the line-rate minimum for the memo bytes that
//                       came back (target at most 1.05)
// Payload is the memo text that arrived: every part's title and body.
//
//   window-bench [--runs N] [--memos M]   (sends of each kind, 1-20, default 3; memos to
//                                          refresh, 0-256, default 256, 0 for none)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/NewMemoFrm.h"
#include "app/OrliskProgram.h"
#include "bench/BenchSupport.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "platform/QtSettingsStore.h"
#include "sim/harness/SimulatorProcess.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

constexpr int Baud = 115200;
constexpr double LineBytesPerSecond = Baud / 10.0;  // 8N1: ten bits a byte
constexpr double LineRateTarget = 0.95;
constexpr double GapTargetMs = 50;
constexpr double RefreshRatioTarget = 1.05;
constexpr auto TimerInterval = 10ms;
constexpr int Port = 1;
constexpr std::size_t UploadLength = 40000;

// One line of words, no line breaks, so the composer hands the organizer exactly this text.
std::string UploadBody() {
  std::string body;
  for (std::size_t i = 0; body.size() < UploadLength; ++i) {
    body += "Word " + std::to_string(i) + " of a long memo carried in numbered parts. ";
  }
  body.resize(UploadLength);
  return body;
}

// The ticks of a timer on the window's thread, and the longest gap between two of them.
class TickWatch {
 public:
  TickWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Wall::now();
      if (last_) {
        longest_ = std::max(longest_, now - *last_);
      }
      last_ = now;
    });
  }
  void Start() {
    last_.reset();
    longest_ = {};
    timer_.start(TimerInterval);
  }
  // The longest gap since Start, counting the time from the last tick until now.
  double StopMs() {
    timer_.stop();
    if (last_) {
      longest_ = std::max(longest_, Wall::now() - *last_);
    }
    return std::chrono::duration<double, std::milli>(longest_).count();
  }

 private:
  QTimer timer_;
  std::optional<Wall::time_point> last_;
  Wall::duration longest_{};
};

// When the progress bar is shown and hidden: SendMemo's start and end.
class BarWatch : public QObject {
 public:
  std::optional<Wall::time_point> shown;
  std::optional<Wall::time_point> hidden;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      shown = Wall::now();
    } else if (event->type() == QEvent::Hide && shown) {
      hidden = Wall::now();
    }
    return QObject::eventFilter(watched, event);
  }
};

struct SendFigures {
  double seconds = 0;
  uint64_t payload = 0;
  double gapMs = 0;
  [[nodiscard]] double LineRateUse() const {
    return static_cast<double>(payload) / (seconds * LineBytesPerSecond);
  }
};

class Bench {
 public:
  explicit Bench(fs::path folder) : folder_(std::move(folder)) {}

  // A fresh store unless told to keep it; throttled to the line rate unless told not to.
  bool StartSimulator(bool keepStore = false, bool throttled = true) {
    sim_.reset();
    if (!keepStore) {
      fs::remove(Store());
    }
    sim_ = sim::StartReadySimulator(folder_, Link(), Store(), throttled ? Baud : 0, "window-bench");
    return sim_ != nullptr;
  }

  // The payload the store holds, as the simulator lists it.
  std::optional<uint64_t> StoredPayload(std::size_t expectedMemos) {
    sim_.reset();  // the store file is complete once the simulator has ended
    const Result<std::vector<sim::ListedMemo>> listed = sim::ListStore(folder_, Store());
    if (!listed || listed.Value().size() != expectedMemos) {
      std::fprintf(stderr, "window-bench: the store does not hold the memo: %s\n",
                   listed.Reason().c_str());
      return std::nullopt;
    }
    uint64_t payload = 0;
    for (const sim::ListedMemo& memo : listed.Value()) {
      payload += memo.title.size() + memo.bodyLength;
    }
    return payload;
  }

  // The reference: SendMemo straight through the serial client, on this thread.
  std::optional<SendFigures> DirectSend(const std::string& body) {
    if (!StartSimulator()) {
      return std::nullopt;
    }
    SerialTops tops(SerialOptions{Baud, [this](int port) { return port == Port ? Link() : ""; }});
    bench::PrintedMessages messages("window-bench: the link");
    ViveZir link(tops.Library(), messages);
    if (!link.sessions.OpenLinkSession(Port)) {
      std::fprintf(stderr, "window-bench: the organizer did not answer\n");
      return std::nullopt;
    }
    const auto start = Wall::now();
    const Status result = link.upload.SendMemo("Benchmark", body, 1);
    SendFigures f;
    f.seconds = std::chrono::duration<double>(Wall::now() - start).count();
    link.sessions.CloseLinkSession();
    if (!result || messages.count != 0) {
      return std::nullopt;
    }
    const auto payload = StoredPayload(12);
    if (!payload) {
      return std::nullopt;
    }
    f.payload = *payload;
    return f;
  }

  // The same Send through the composer of the whole program.
  std::optional<SendFigures> WindowSend(const std::string& body) {
    if (!StartSimulator()) {
      return std::nullopt;
    }
    QtSettingsStore settings;
    orlisk::ComPortSetting().Write(settings, " 1");
    orlisk::PortDeviceSetting(1).Write(settings, Link());
    OrliskProgram program;
    program.Start();
    OrliskMain& window = program.window();
    window.composer()->title()->setText(QStringLiteral("Benchmark"));
    window.composer()->memo()->setPlainText(QString::fromStdString(body));
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    auto* send = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    if (bar == nullptr || send == nullptr) {
      return std::nullopt;
    }
    BarWatch watch;
    bar->installEventFilter(&watch);
    QApplication::processEvents();

    TickWatch ticks;
    ticks.Start();
    send->click();  // returns when the Send has ended
    SendFigures f;
    f.gapMs = ticks.StopMs();
    if (!watch.shown || !watch.hidden || bar->value() != 12) {
      std::fprintf(stderr, "window-bench: the Send through the window did not store 12 parts\n");
      return std::nullopt;
    }
    f.seconds = std::chrono::duration<double>(*watch.hidden - *watch.shown).count();
    const auto payload = StoredPayload(12);
    if (!payload) {
      return std::nullopt;
    }
    f.payload = *payload;
    return f;
  }

  // memos full memos in a fresh store, over an unthrottled line, through the link's upload.
  bool Seed(int memos) {
    if (!StartSimulator(false, false)) {
      return false;
    }
    SerialTops tops(SerialOptions{Baud, [this](int port) { return port == Port ? Link() : ""; }});
    bench::PrintedMessages messages("window-bench: the link");
    ViveZir link(tops.Library(), messages);
    if (!link.sessions.OpenLinkSession(Port)) {
      return false;
    }
    bool ok = true;
    for (int k = 0; ok && k < memos; ++k) {
      std::string title(memo_record::TitleCapacity, 'A');
      std::string body(memo_record::BodyCapacity, 'a');
      for (std::size_t i = 0; i < title.size(); ++i) {
        title[i] = static_cast<char>('A' + (static_cast<std::size_t>(k) + i) % 26);
      }
      for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] =
            i % 64 == 63 ? '\n' : static_cast<char>('a' + (static_cast<std::size_t>(k) + i) % 26);
      }
      ok = link.upload.SendMemo(title, body, static_cast<int16_t>(k % 8)).Ok();
    }
    link.sessions.CloseLinkSession();
    return ok && messages.count == 0;
  }

  // A Refresh of the seeded memos through the memo browser of the whole program.
  std::optional<SendFigures> WindowRefresh(int memos) {
    if (!Seed(memos) || !StartSimulator(true, true)) {
      std::fprintf(stderr, "window-bench: could not store the memos to refresh\n");
      return std::nullopt;
    }
    QtSettingsStore settings;
    orlisk::ComPortSetting().Write(settings, " 1");
    orlisk::PortDeviceSetting(1).Write(settings, Link());
    OrliskProgram program;
    program.Start();
    OrliskMain& window = program.window();
    window.ShowMemoList();
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    auto* refresh = window.findChild<QPushButton*>(QStringLiteral("MemoRefresh"));
    if (bar == nullptr || refresh == nullptr) {
      return std::nullopt;
    }
    QApplication::processEvents();

    TickWatch ticks;
    ticks.Start();
    const auto start = Wall::now();
    refresh->click();  // returns when the Refresh has ended
    SendFigures f;
    f.seconds = std::chrono::duration<double>(Wall::now() - start).count();
    f.gapMs = ticks.StopMs();
    f.payload = static_cast<uint64_t>(memos) * (memo_record::TitleCapacity + MemoPartLength);
    if (window.state().MemoCount != memos || bar->value() != memos) {
      std::fprintf(stderr, "window-bench: the Refresh gave %d memos (the bar said %d)\n",
                   window.state().MemoCount, bar->value());
      return std::nullopt;
    }
    return f;
  }

  // The longest gap of the timer while the window has nothing to do.
  static double IdleGapMs(std::chrono::milliseconds span) {
    TickWatch ticks;
    ticks.Start();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return ticks.StopMs();
  }

  ~Bench() { sim_.reset(); }

 private:
  [[nodiscard]] std::string Link() const { return (folder_ / "avigo").string(); }
  [[nodiscard]] std::string Store() const { return (folder_ / "store").string(); }

  fs::path folder_;
  std::unique_ptr<sim::SimulatorProcess> sim_;
};

using bench::Median;

const char* Verdict(bool met) {
  return met ? "met" : "missed";
}

int Run(const fs::path& folder, int runs, int memos) {
  Bench bench(folder);
  const std::string body = UploadBody();
  std::vector<double> directUse;
  std::vector<double> windowUse;
  std::vector<double> windowSeconds;
  double longestGap = 0;
  for (int run = 0; run < runs; ++run) {
    const auto direct = bench.DirectSend(body);
    const auto window = bench.WindowSend(body);
    if (!direct || !window) {
      return 1;
    }
    directUse.push_back(direct->LineRateUse());
    windowUse.push_back(window->LineRateUse());
    windowSeconds.push_back(window->seconds);
    longestGap = std::max(longestGap, window->gapMs);
  }
  std::optional<SendFigures> refresh;
  if (memos > 0) {
    refresh = bench.WindowRefresh(memos);
    if (!refresh) {
      return 1;
    }
  }
  const double idleGap = Bench::IdleGapMs(1s);

  const double use = Median(windowUse);
  const double reference = Median(directUse);
  std::printf("send: one memo of %zu characters (12 parts) through the composer, %d runs\n",
              body.size(), runs);
  std::printf(
      "  longest timer gap   %.1f ms over all runs (10 ms timer; idle window %.1f ms)"
      " (target %.0f ms: %s)\n",
      longestGap, idleGap, GapTargetMs, Verdict(longestGap <= GapTargetMs));
  std::printf("  elapsed             %.2f s (median)\n", Median(windowSeconds));
  std::printf(
      "  line-rate use       %.3f through the window, %.3f straight through the client;"
      " ratio %.3f (target %.2f: %s)\n",
      use, reference, use / reference, LineRateTarget, Verdict(use >= LineRateTarget));
  if (refresh) {
    const double minimum = static_cast<double>(refresh->payload) / LineBytesPerSecond;
    const double ratio = refresh->seconds / minimum;
    std::printf(
        "\nrefresh: %d full memos (256-byte titles, 3584-byte bodies) through the memo "
        "browser\n",
        memos);
    std::printf("  longest timer gap   %.1f ms (target %.0f ms: %s)\n", refresh->gapMs, GapTargetMs,
                Verdict(refresh->gapMs <= GapTargetMs));
    std::printf("  elapsed             %.2f s, line-rate minimum %.2f s\n", refresh->seconds,
                minimum);
    std::printf("  line-rate ratio     %.3f (target at most %.2f: %s)\n", ratio, RefreshRatioTarget,
                Verdict(ratio <= RefreshRatioTarget));
  }
  return 0;
}

}  // namespace
}  // namespace orlisk

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 3;
  int memos = 256;
  if (!orlisk::bench::ReadCounts(argc, argv,
                                 {{"--runs", &runs, 1, 20}, {"--memos", &memos, 0, 256}})) {
    std::fprintf(stderr,
                 "usage: window-bench [--runs N] [--memos M]   (N from 1 to 20, default 3;"
                 " M from 0 to 256, default 256)\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const orlisk::bench::RunFolder run("window-bench", "orlisk-window-bench");
  if (!run.Made()) {
    return 1;
  }
  const fs::path& folder = run.Path();
  // The program's settings go to this run's folder, never the user's.
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  if (::getenv("QT_QPA_PLATFORM") == nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  int status = 1;
  {
    QApplication application(argc, argv);
    std::printf("window-bench: organizer-sim throttled to %d baud, %.0f bytes/s each way\n\n",
                orlisk::Baud, orlisk::LineBytesPerSecond);
    status = orlisk::Run(folder, runs, memos);
  }
  return status;
}
