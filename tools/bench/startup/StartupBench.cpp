// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Start-up of the orlisk program against a bare Qt Widgets window of the same size, and a
// window of that size with one line of text, measured in the same run, one start of each in
// turn: the time from starting the process to its first shown window (each reports it through
// ShownReport), and the resident memory one second later. Prints medians and ratios, and the
// median of each pair's ratio, which holds steadier than the ratio of the medians when other
// work on the machine comes and goes; asserts nothing.
//
//   startup-bench [--program PATH] [runs]   (default: the orlisk built beside it, 15 runs each)
//   startup-bench --bare-window WxH         (the bare window; started by the bench itself)
//   startup-bench --text-window WxH         (the bare window with one line of text)

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ShownReport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a start may take before the bench gives up on it.
constexpr auto ShowLimit = 30s;
// How long after its window shows a process's memory is read.
constexpr auto SettleTime = 1s;

struct Sample {
  double milliseconds = 0;
  long residentKb = 0;   // VmRSS
  long anonymousKb = 0;  // RssAnon: the heap and other private memory
  long fileKb = 0;       // RssFile: pages of the program and its libraries
  std::string size;      // the window's, "WxH"
};

long StatusField(pid_t process, const char* name) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  const std::size_t length = std::strlen(name);
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':') {
      return std::atol(line.c_str() + length + 1);
    }
  }
  return -1;
}

// Reads the child's output up to a "shown WxH" line; false at its end, or after the limit.
bool WaitForShown(int output, Clock::time_point start, std::string& size) {
  std::string text;
  char buffer[256];
  while (Clock::now() - start < ShowLimit) {
    pollfd ready{output, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) {
      continue;
    }
    const ssize_t got = read(output, buffer, sizeof buffer);
    if (got <= 0) {
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
      if (text.compare(0, 6, "shown ") == 0) {
        size = text.substr(6, end - 6);
        return true;
      }
    }
    if (text.size() > 4096) {
      text.erase(0, text.size() - 256);  // lines that are not the report
    }
  }
  return false;
}

// Starts the program with arguments, times it to its first shown window, reads its memory a
// moment later and ends it.
std::optional<Sample> Measure(const std::vector<std::string>& command) {
  int out[2];
  if (pipe(out) != 0) {
    return std::nullopt;
  }
  std::vector<char*> arguments;
  for (const std::string& argument : command) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execv(arguments[0], arguments.data());
    _exit(127);
  }
  close(out[1]);
  if (child < 0) {
    close(out[0]);
    return std::nullopt;
  }
  Sample sample;
  const bool shown = WaitForShown(out[0], start, sample.size);
  sample.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (shown) {
    std::this_thread::sleep_for(SettleTime);
    sample.residentKb = StatusField(child, "VmRSS");
    sample.anonymousKb = StatusField(child, "RssAnon");
    sample.fileKb = StatusField(child, "RssFile");
  }
  kill(child, SIGTERM);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!shown || sample.residentKb < 0) {
    return std::nullopt;
  }
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Series {
  std::vector<double> ms, kb, anonKb, fileKb;
  void Add(const Sample& s) {
    ms.push_back(s.milliseconds);
    kb.push_back(static_cast<double>(s.residentKb));
    anonKb.push_back(static_cast<double>(s.anonymousKb));
    fileKb.push_back(static_cast<double>(s.fileKb));
  }
};

// The bare window; with text, one line of it in the application's font, which is what any
// window that shows text pays for Qt's fonts at least.
int BareWindow(int argc, char* argv[], const char* size, bool withText) {
  int width = 0, height = 0;
  if (std::sscanf(size, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "startup-bench: a size is WxH\n");
    return 2;
  }
  QApplication application(argc, argv);
  orlisk::ReportFirstShownWhenAsked();
  QWidget window;
  window.setFixedSize(width, height);
  if (withText) {
    auto* line = new QLabel(QStringLiteral("Orlisk"), &window);
    line->move(8, 8);
  }
  window.show();
  return QApplication::exec();
}

// A settings folder of its own, with a port set, so no start-up message waits for a click.
bool PrepareSettings(std::string& folder) {
  char name[] = "/tmp/orlisk-startup-XXXXXX";
  if (mkdtemp(name) == nullptr) {
    std::perror("mkdtemp");
    return false;
  }
  folder = name;
  const std::string config = folder + "/Orlisk";
  mkdir(config.c_str(), 0700);
  FILE* conf = std::fopen((config + "/Orlisk.conf").c_str(), "w");
  if (conf == nullptr) {
    std::perror("settings");
    return false;
  }
  std::fputs("[Configuration]\nComPort=\" 1\"\n", conf);
  std::fclose(conf);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  setenv("XDG_CACHE_HOME", folder.c_str(), 1);
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);  // made 0700 by mkdtemp
  }
  return true;
}

void RemoveSettings(const std::string& folder) {
  std::remove((folder + "/Orlisk/Orlisk.conf").c_str());
  rmdir((folder + "/Orlisk").c_str());
  rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "--bare-window") == 0) {
    return BareWindow(argc, argv, argv[2], false);
  }
  if (argc == 3 && std::strcmp(argv[1], "--text-window") == 0) {
    return BareWindow(argc, argv, argv[2], true);
  }
  std::string program = ORLISK_PATH;
  int runs = 15;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("QT_QPA_PLATFORM") == nullptr) {
    std::fprintf(stderr, "startup-bench: no display; run it under xvfb-run -a\n");
    return 1;
  }
  // The bench stays connected to the display while it measures, as a desktop's other programs
  // are: an X server that loses its last client resets itself (Xvfb's default), and every start
  // right after another one ended would wait for that reset, some 20 ms that no user waits for.
  int displayArgc = 1;
  char displayName[] = "startup-bench";
  char* displayArgv[] = {displayName, nullptr};
  const QGuiApplication display(displayArgc, displayArgv);

  std::string folder;
  if (!PrepareSettings(folder)) {
    return 1;
  }
  setenv(orlisk::ShownReportVariable, "1", 1);

  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    std::perror("readlink");
    return 1;
  }
  // One unmeasured start warms the file cache and gives the window's size.
  const std::optional<Sample> first = Measure({program});
  if (!first) {
    std::fprintf(stderr, "startup-bench: %s showed no window\n", program.c_str());
    RemoveSettings(folder);
    return 1;
  }
  const std::vector<std::string> bare{self, "--bare-window", first->size};
  const std::vector<std::string> text{self, "--text-window", first->size};
  (void)Measure(bare);
  (void)Measure(text);

  Series orlisk, minimal, withText;
  std::vector<double> pairRatios;  // each start of Orlisk against the bare start after it
  for (int i = 0; i < runs; ++i) {
    const std::optional<Sample> a = Measure({program});
    const std::optional<Sample> b = Measure(bare);
    const std::optional<Sample> c = Measure(text);
    if (!a || !b || !c) {
      std::fprintf(stderr, "startup-bench: the %s window was not shown\n",
                   !a   ? "Orlisk"
                   : !b ? "bare"
                        : "text");
      RemoveSettings(folder);
      return 1;
    }
    orlisk.Add(*a);
    minimal.Add(*b);
    withText.Add(*c);
    pairRatios.push_back(a->milliseconds / b->milliseconds);
  }
  RemoveSettings(folder);

  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::printf("%s against a bare window of %s; platform %s; %d starts each (medians)\n",
              program.c_str(), first->size.c_str(), platform != nullptr ? platform : "default",
              runs);
  const double timeOrlisk = Median(orlisk.ms), timeBare = Median(minimal.ms);
  std::printf("start to first shown window: Orlisk %.1f ms, bare window %.1f ms\n", timeOrlisk,
              timeBare);
  std::printf("time ratio: %.2f (target at most 1.15); median of each pair's ratio: %.2f\n",
              timeOrlisk / timeBare, Median(pairRatios));
  const double timeText = Median(withText.ms);
  std::printf(
      "the bare window with one line of text: %.1f ms, %.2f times the bare window; Orlisk "
      "%.2f times it\n",
      timeText, timeText / timeBare, timeOrlisk / timeText);
  const auto mb = [](const std::vector<double>& kb) { return Median(kb) / 1024.0; };
  std::printf("resident memory a second later: Orlisk %.1f MB, bare window %.1f MB\n",
              mb(orlisk.kb), mb(minimal.kb));
  std::printf("  of which private: Orlisk %.1f MB, bare window %.1f MB\n", mb(orlisk.anonKb),
              mb(minimal.anonKb));
  std::printf("  of which file pages: Orlisk %.1f MB, bare window %.1f MB\n", mb(orlisk.fileKb),
              mb(minimal.fileKb));
  std::printf("extra memory: %.1f MB (target at most 15 MB)\n", mb(orlisk.kb) - mb(minimal.kb));
  return 0;
}
