// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// cli-bench: orlisk's subcommands from the command to the exit, as a script runs them, against
// the link's own time for the same work, in the same run, over organizer-sim throttled to
// 115200 baud. Prints:
//   send   a one-line memo: the median of `orlisk send` (the real binary through its real
//          main: start-up, settings, session, upload, exit) against the median of the link
//          doing the same in process (OpenLinkSession, SendMemo, CloseLinkSession); target at
//          most 1.2 times.
//   list   N full memos (256-byte titles, 3584-byte bodies): memo bytes / (elapsed seconds x
//          line bytes per second) for `orlisk list`; target at least 0.95.
//
//   cli-bench [--runs R] [--memos N]   (R sends of each, default 15; N from 1 to 256, default 256)

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "link/Records.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "sim/harness/SimulatorProcess.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

constexpr int Baud = 115200;
constexpr double LineBytesPerSecond = Baud / 10.0;
constexpr double SendTarget = 1.2;
constexpr double ListTarget = 0.95;
constexpr int Port = 1;
constexpr const char* OneLine = "Milk, eggs and bread\n";

using bench::Median;

class Bench {
 public:
  explicit Bench(fs::path folder)
      : folder_(std::move(folder)),
        tops_(SerialOptions{Baud, [this](int port) { return port == Port ? Link() : ""; }}),
        link_(tops_.Library(), messages_) {
    fs::create_directories(folder_ / "config");
  }

  bool StartSimulator(bool throttled) {
    sim_.reset();
    sim_ = sim::StartReadySimulator(folder_, Link(), (folder_ / "store").string(),
                                    throttled ? Baud : 0, "cli-bench");
    return sim_ != nullptr;
  }

  // One send through the link in process; seconds, or a negative value when it failed.
  double LinkSend() {
    const auto start = Wall::now();
    bool ok = link_.sessions.OpenLinkSession(Port).Ok();
    ok = ok && link_.upload.SendMemo("Shopping", OneLine, 0).Ok();
    link_.sessions.CloseLinkSession();
    const double seconds = std::chrono::duration<double>(Wall::now() - start).count();
    return ok && messages_.count == 0 ? seconds : -1;
  }

  // orlisk with args, input on its standard input; seconds from spawn to exit, or a negative
  // value when it did not exit with 0.
  double Orlisk(const std::vector<std::string>& args, const std::string& input,
                const fs::path& output) {
    const fs::path in = folder_ / "input";
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> words = {ORLISK_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return bench::TimedRun(std::move(words), in, output, folder_ / "orlisk.err", "cli-bench");
  }

  int Send(int runs) {
    // COM1 opens the simulator's link, as `orlisk --set-port 1` leaves the settings.
    if (Orlisk({"--set-port", "1", Link()}, "", folder_ / "set-port.out") < 0) {
      return 1;
    }
    std::vector<double> link;
    std::vector<double> configured;
    std::vector<double> device;
    // Interleaved, so that all three see the same machine.
    for (int k = 0; k < runs; ++k) {
      const double own = LinkSend();
      const double byPort =
          Orlisk({"send", "--title", "Shopping", "-"}, OneLine, folder_ / "send.out");
      const double byDevice = Orlisk({"send", "--device", Link(), "--title", "Shopping", "-"},
                                     OneLine, folder_ / "send.out");
      if (own < 0 || byPort < 0 || byDevice < 0) {
        return 1;
      }
      link.push_back(own);
      configured.push_back(byPort);
      device.push_back(byDevice);
    }
    std::printf("send: a one-line memo, %d runs of each, medians\n", runs);
    std::printf("  link in process   %.1f ms (session, SendMemo, close)\n", Median(link) * 1000);
    for (const auto& [what, times] : {std::pair{"orlisk send (configured COM1)", &configured},
                                      std::pair{"orlisk send --device PATH    ", &device}}) {
      const double ratio = Median(*times) / Median(link);
      std::printf("  %s %.1f ms, ratio %.3f (target at most %.2f: %s)\n", what,
                  Median(*times) * 1000, ratio, SendTarget, ratio <= SendTarget ? "met" : "missed");
    }
    return 0;
  }

  // Full memos through the link's own upload over an unthrottled line.
  bool Seed(int memos) {
    return bench::SeedFullMemos(link_, Port, memos, "cli-bench") && messages_.count == 0;
  }

  int List(int memos) {
    const fs::path output = folder_ / "list.out";
    const double seconds = Orlisk({"list", "--device", Link()}, "", output);
    if (seconds < 0) {
      return 1;
    }
    // What came back, as orlisk printed it: the body length is the last field.
    std::ifstream lines(output);
    uint64_t payload = 0;
    int listed = 0;
    for (std::string line; std::getline(lines, line); ++listed) {
      payload += memo_record::TitleCapacity + std::stoull(line.substr(line.rfind('\t') + 1));
    }
    if (listed != memos) {
      std::fprintf(stderr, "cli-bench: orlisk list printed %d memos of %d\n", listed, memos);
      return 1;
    }
    const double use = static_cast<double>(payload) / (seconds * LineBytesPerSecond);
    std::printf("list: %d full memos (256-byte titles, 3584-byte bodies)\n", memos);
    std::printf("  orlisk list       %.2f s (command to exit)\n", seconds);
    std::printf("  memo bytes        %llu\n", static_cast<unsigned long long>(payload));
    std::printf("  line-rate minimum %.2f s\n", static_cast<double>(payload) / LineBytesPerSecond);
    std::printf("  line-rate use     %.3f (target at least %.2f: %s)\n", use, ListTarget,
                use >= ListTarget ? "met" : "missed");
    return 0;
  }

 private:
  [[nodiscard]] std::string Link() const { return (folder_ / "avigo").string(); }

  fs::path folder_;
  bench::PrintedMessages messages_{"cli-bench: the link"};
  SerialTops tops_;
  ViveZir link_;
  std::unique_ptr<sim::SimulatorProcess> sim_;
};

int Run(int runs, int memos) {
  const bench::RunFolder run("cli-bench", "orlisk-cli-bench");
  if (!run.Made()) {
    return 1;
  }
  const fs::path& folder = run.Path();
  // orlisk reads its settings from the run's own folder, never the user's.
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  int status = 1;
  {
    Bench bench(folder);
    std::printf("cli-bench: organizer-sim throttled to %d baud, %.0f bytes/s each way\n\n", Baud,
                LineBytesPerSecond);
    if (bench.StartSimulator(true) && bench.Send(runs) == 0) {
      fs::remove(folder / "store");
      if (bench.StartSimulator(false) && bench.Seed(memos) && bench.StartSimulator(true)) {
        std::printf("\n");
        status = bench.List(memos);
      }
    }
  }
  return status;
}

}  // namespace
}  // namespace orlisk

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 15;
  int memos = 256;
  if (!orlisk::bench::ReadCounts(argc, argv,
                                 {{"--runs", &runs, 1, INT_MAX}, {"--memos", &memos, 1, 256}})) {
    std::fprintf(stderr, "usage: cli-bench [--runs R] [--memos N]   (N from 1 to 256)\n");
    return 2;
  }
  return orlisk::Run(runs, memos);
}
