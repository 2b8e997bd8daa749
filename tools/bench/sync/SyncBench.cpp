// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// sync-bench: `orlisk sync DIR` with nothing to do, as a user runs it (the real binary through
// its real main: start-up, settings, archive open, session, the download of the organizer's
// memos, the folder's scan, the plan, exit), against `orlisk list` of the same memos (the same
// download and its archiving, nothing else), R runs of each in turn over organizer-sim throttled
// to 115200 baud, medians. Target: sync at most 1.05 times the list and 50 ms. Prints both
// medians, (sync - 50 ms) / list, and the local work, sync - list.
//
// The organizer holds N memos (default 256) of eight categories: titles of two or three words
// and a number, bodies of 200-2000 bytes of words in lines, now and then an accented letter
// (--full: 256-byte titles and 3584-byte bodies). The folder holds F files (default 10,000):
// the N memo files an earlier sync wrote and paired, and what else a notes folder kept under
// git holds, which a sync leaves alone: D files (default 3,600) in folders below the category
// folders (old notes as CATEGORY/Archive/YEAR/*.txt, eight in nine, and pictures and PDFs as
// CATEGORY/attachments/*, 16-128 KB), a README.md and a .gitignore at the top, and the rest in
// the hidden .git folder (loose objects of 100-1500 bytes, the index, hooks, refs). The sync's
// marker and lock come on top.
//
//   sync-bench [--runs R] [--memos N] [--files F] [--deeper D] [--full]
//   (R from 1, default 5; N from 1 to 256; F at least N + D + 30; D at least 0)
//
// Before the runs, over an unthrottled line: the memos are stored, the folder is synced once
// (writing the memo files), and twice more once its files are older than the 3 s in which a
// scan reads a file again, so every file's stamp is kept; then R runs of each over the same line,
// the local work with next to no line time, and R runs of each at 115200 baud.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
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
constexpr double TargetFactor = 1.05;
constexpr double TargetAllowance = 0.050;  // seconds
constexpr int Port = 1;
constexpr int Categories = 8;
// A scan reads again a file changed within 3 s before it; the folder is left older than that.
constexpr auto Settle = std::chrono::milliseconds(3500);
// The organizer's category names, as organizer-sim starts with them: the memo files' folders.
constexpr std::array<const char*, Categories> CategoryNames = {
    "Unfiled", "Business", "Personal", "Ideas", "To Do", "Travel", "Shopping", "Misc"};

using bench::Median;

// Words in Windows-1252, a few with an accented letter.
constexpr std::array<std::string_view, 48> Vocabulary = {
    "call",   "meeting", "notes",  "budget",  "invoice",      "garden",    "train",    "ticket",
    "hotel",  "dentist", "monday", "friday",  "project",      "draft",     "review",   "list",
    "milk",   "bread",   "coffee", "caf\xE9", "r\xE9sum\xE9", "na\xEFve",  "se\xF1or", "plan",
    "idea",   "phone",   "number", "address", "birthday",     "gift",      "school",   "report",
    "office", "printer", "paper",  "car",     "service",      "insurance", "bank",     "rent",
    "flat",   "kitchen", "paint",  "window",  "door",         "weekend",   "trip",     "map"};

class Text {
 public:
  explicit Text(unsigned seed) : random_(seed) {}

  int Between(int least, int most) {
    return std::uniform_int_distribution<int>(least, most)(random_);
  }

  std::string_view Word() {
    return Vocabulary[static_cast<std::size_t>(
        Between(0, static_cast<int>(Vocabulary.size()) - 1))];
  }

  // Words in lines of up to 60 bytes, about bytes long (never longer), in Windows-1252.
  std::string Lines(std::size_t bytes) {
    std::string text;
    std::size_t line = 0;
    for (;;) {
      const std::string_view word = Word();
      if (text.size() + word.size() + 1 > bytes) {
        break;
      }
      if (line > 0 && line + word.size() + 1 > 60) {
        text += '\n';
        line = 0;
      } else if (line > 0) {
        text += ' ';
        ++line;
      }
      text += word;
      line += word.size();
    }
    return text;
  }

  // Bytes that look like compressed data: a picture, a PDF, a git object.
  std::string Binary(std::size_t bytes) {
    std::string data(bytes, '\0');
    for (char& c : data) {
      c = static_cast<char>(Between(0, 255));
    }
    return data;
  }

 private:
  std::minstd_rand random_;
};

// Windows-1252 text of ASCII and Latin-1 letters as UTF-8, as a file holds it.
std::string Utf8Of(std::string_view latin) {
  std::string text;
  for (const char c : latin) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

std::string Capitalized(std::string_view word) {
  std::string text(word);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

struct Memo {
  std::string title;
  std::string body;
};

// The k-th memo of a real organizer: "Word word 17", 200-2000 bytes of lines.
Memo RealisticMemo(Text& text, int k) {
  Memo memo;
  memo.title = Capitalized(text.Word()) + " " + std::string(text.Word());
  if (text.Between(0, 1) == 1) {
    memo.title += " " + std::string(text.Word());
  }
  memo.title += " " + std::to_string(k);
  memo.body = text.Lines(static_cast<std::size_t>(text.Between(200, 2000)));
  return memo;
}

bool WriteFile(const fs::path& path, std::string_view bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// What a notes folder kept under git holds besides the memo files; every file counted.
struct OtherFiles {
  int deeperNotes = 0;
  int attachments = 0;
  int top = 0;
  int git = 0;
};

bool MakeOtherFiles(const fs::path& folder, int others, int deeper, OtherFiles& made) {
  Text text(7);
  made.attachments = deeper / 9;
  made.deeperNotes = deeper - made.attachments;
  for (int k = 0; k < made.deeperNotes; ++k) {
    const fs::path file = folder / CategoryNames[static_cast<std::size_t>(k % Categories)] /
                          "Archive" / std::to_string(2019 + (k / Categories) % 6) /
                          ("note " + std::to_string(k) + ".txt");
    if (!WriteFile(file, Utf8Of(text.Lines(static_cast<std::size_t>(text.Between(200, 2000)))))) {
      return false;
    }
  }
  constexpr std::array<const char*, 3> Kinds = {".jpg", ".png", ".pdf"};
  for (int k = 0; k < made.attachments; ++k) {
    const fs::path file = folder / CategoryNames[static_cast<std::size_t>(k % Categories)] /
                          "attachments" /
                          ("scan " + std::to_string(k) + Kinds[static_cast<std::size_t>(k % 3)]);
    if (!WriteFile(file, text.Binary(static_cast<std::size_t>(text.Between(16, 128) * 1024)))) {
      return false;
    }
  }
  if (!WriteFile(folder / "README.md", "# Notes\n\nThe organizer's memos, one file each.\n") ||
      !WriteFile(folder / ".gitignore", ".orlisk-sync.lock\n")) {
    return false;
  }
  made.top = 2;
  // .git as a repository of a few years of commits leaves it: a few dozen files of its own and
  // the loose objects.
  const fs::path git = folder / ".git";
  const std::vector<std::pair<std::string, std::string>> own = {
      {"HEAD", "ref: refs/heads/main\n"},
      {"config", "[core]\n\trepositoryformatversion = 0\n\tfilemode = true\n\tbare = false\n"},
      {"description", "Unnamed repository; edit this file 'description' to name it.\n"},
      {"COMMIT_EDITMSG", "Notes of the week\n"},
      {"ORIG_HEAD", "4b825dc642cb6eb9a060e54bf8d69288fbee4904\n"},
      {"info/exclude", "# git ls-files --others --exclude-from=.git/info/exclude\n"},
      {"refs/heads/main", "4b825dc642cb6eb9a060e54bf8d69288fbee4904\n"},
      {"logs/HEAD", text.Lines(20000)},
      {"logs/refs/heads/main", text.Lines(20000)},
      {"index", text.Binary(static_cast<std::size_t>(others) * 80)},
      {"packed-refs", "# pack-refs with: peeled fully-peeled sorted\n"},
  };
  int left = others - made.deeperNotes - made.attachments - made.top;
  for (const auto& [name, bytes] : own) {
    if (!WriteFile(git / name, bytes)) {
      return false;
    }
    --left;
  }
  for (const char* hook :
       {"applypatch-msg", "commit-msg", "fsmonitor-watchman", "post-update", "pre-applypatch",
        "pre-commit", "pre-merge-commit", "pre-push", "pre-rebase", "pre-receive",
        "prepare-commit-msg", "push-to-checkout", "update"}) {
    if (!WriteFile(git / "hooks" / (std::string(hook) + ".sample"), "#!/bin/sh\nexit 0\n")) {
      return false;
    }
    --left;
  }
  made.git = others - made.deeperNotes - made.attachments - made.top;
  static constexpr char Hex[] = "0123456789abcdef";
  for (int k = 0; k < left; ++k) {
    std::string name(40, '0');
    for (char& c : name) {
      c = Hex[text.Between(0, 15)];
    }
    const fs::path file = git / "objects" / name.substr(0, 2) / name.substr(2);
    if (!WriteFile(file, text.Binary(static_cast<std::size_t>(text.Between(100, 1500))))) {
      return false;
    }
  }
  return true;
}

// How many files the folder holds, every one, at any depth.
int CountFiles(const fs::path& folder) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      ++files;
    }
  }
  return files;
}

class Bench {
 public:
  Bench(fs::path folder, bool full)
      : folder_(std::move(folder)),
        full_(full),
        tops_(SerialOptions{Baud, [this](int port) { return port == Port ? Link() : ""; }}),
        link_(tops_.Library(), messages_) {
    fs::create_directories(folder_ / "config");
    fs::create_directories(folder_ / "data");
  }

  [[nodiscard]] fs::path Notes() const { return folder_ / "notes"; }

  bool StartSimulator(bool throttled) {
    sim_.reset();
    sim_ = sim::StartReadySimulator(folder_, Link(), (folder_ / "store").string(),
                                    throttled ? Baud : 0, "sync-bench");
    return sim_ != nullptr;
  }

  // The memos through the link's own upload, one part each; their title and body bytes.
  bool Seed(int memos) {
    if (full_) {
      payload_ =
          static_cast<uint64_t>(memos) * (memo_record::TitleCapacity + memo_record::BodyCapacity);
      return bench::SeedFullMemos(link_, Port, memos, "sync-bench") && messages_.count == 0;
    }
    Text text(1);
    if (!link_.sessions.OpenLinkSession(Port)) {
      std::fprintf(stderr, "sync-bench: the organizer did not answer\n");
      return false;
    }
    bool ok = true;
    for (int k = 0; ok && k < memos; ++k) {
      const Memo memo = RealisticMemo(text, k);
      payload_ += memo.title.size() + memo.body.size();
      ok = link_.upload.SendMemo(memo.title, memo.body, static_cast<int16_t>(k % Categories)).Ok();
    }
    link_.sessions.CloseLinkSession();
    return ok && messages_.count == 0;
  }

  // orlisk with args; seconds from spawn to exit, or a negative value when it did not exit
  // with 0. What it printed is in output.
  double Orlisk(const std::vector<std::string>& args, const fs::path& output) {
    std::vector<std::string> words = {ORLISK_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return bench::TimedRun(std::move(words), "/dev/null", output, folder_ / "orlisk.err",
                           "sync-bench");
  }

  double Sync() { return Orlisk({"sync", "--device", Link(), Notes().string()}, SyncOut()); }

  // A sync with nothing to do: it printed what it left alone and that there was nothing to
  // sync. Otherwise false, with the first line that says it did something.
  bool DidNothing() {
    std::ifstream lines(SyncOut());
    leftAlone_ = 0;
    bool nothing = false;
    for (std::string line; std::getline(lines, line);) {
      if (line == "nothing to sync") {
        nothing = true;
      } else if (!line.starts_with("left alone ")) {
        std::fprintf(stderr, "sync-bench: the sync did something: %s\n", line.c_str());
        return false;
      } else {
        ++leftAlone_;
      }
    }
    if (!nothing) {
      std::fprintf(stderr, "sync-bench: the sync did not say it had nothing to do\n");
    }
    return nothing;
  }

  double List(int memos) {
    const fs::path output = folder_ / "list.out";
    const double seconds = Orlisk({"list", "--device", Link()}, output);
    std::ifstream lines(output);
    int listed = 0;
    for (std::string line; std::getline(lines, line);) {
      ++listed;
    }
    if (seconds >= 0 && listed != memos) {
      std::fprintf(stderr, "sync-bench: orlisk list printed %d memos of %d\n", listed, memos);
      return -1;
    }
    return seconds;
  }

  // The first sync, which writes and pairs the memo files, and the one that keeps the stamps
  // of files it wrote, once they are settled; then the sync has nothing left to do.
  bool PairFolder() {
    if (Sync() < 0) {
      return false;
    }
    std::this_thread::sleep_for(Settle);
    if (Sync() < 0) {
      return false;
    }
    return Sync() >= 0 && DidNothing();
  }

  // R runs of each, in turn, the first of each round alternating; medians and their figures.
  bool Rounds(int runs, int memos, const char* line) {
    std::vector<double> syncs;
    std::vector<double> lists;
    std::vector<double> differences;
    for (int k = 0; k < runs; ++k) {
      double sync = -1;
      double list = -1;
      if (k % 2 == 0) {
        sync = Sync();
        list = List(memos);
      } else {
        list = List(memos);
        sync = Sync();
      }
      if (sync < 0 || list < 0 || !DidNothing()) {
        return false;
      }
      syncs.push_back(sync);
      lists.push_back(list);
      differences.push_back(sync - list);
    }
    const double sync = Median(syncs);
    const double list = Median(lists);
    const double ratio = (sync - TargetAllowance) / list;
    std::printf("%s: %d runs of each, in turn, medians\n", line, runs);
    std::printf("  orlisk list        %.3f s (%.3f to %.3f)\n", list, Min(lists), Max(lists));
    std::printf("  orlisk sync        %.3f s (%.3f to %.3f)\n", sync, Min(syncs), Max(syncs));
    std::printf("  (sync - 50 ms) / list  %.4f (target at most %.2f: %s)\n", ratio, TargetFactor,
                ratio <= TargetFactor ? "met" : "missed");
    std::printf(
        "  local work, sync - list  %.1f ms (median of each round's %.1f ms; %.1f to "
        "%.1f)\n",
        (sync - list) * 1000, Median(differences) * 1000, Min(differences) * 1000,
        Max(differences) * 1000);
    std::printf("  allowed by the target    %.1f ms\n",
                ((TargetFactor - 1) * list + TargetAllowance) * 1000);
    return true;
  }

  [[nodiscard]] uint64_t Payload() const { return payload_; }
  [[nodiscard]] int LeftAlone() const { return leftAlone_; }

 private:
  [[nodiscard]] std::string Link() const { return (folder_ / "avigo").string(); }
  [[nodiscard]] fs::path SyncOut() const { return folder_ / "sync.out"; }
  static double Min(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
  }
  static double Max(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
  }

  fs::path folder_;
  bool full_;
  bench::PrintedMessages messages_{"sync-bench: the link"};
  SerialTops tops_;
  ViveZir link_;
  std::unique_ptr<sim::SimulatorProcess> sim_;
  uint64_t payload_ = 0;
  int leftAlone_ = 0;
};

int Run(int runs, int memos, int files, int deeper, bool full) {
  const bench::RunFolder run("sync-bench", "orlisk-sync-bench");
  if (!run.Made()) {
    return 1;
  }
  const fs::path& folder = run.Path();
  // orlisk reads its settings and keeps its archive in the run's own folder, never the user's.
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  Bench bench(folder, full);
  std::printf("sync-bench: organizer-sim throttled to %d baud, %.0f bytes/s each way\n", Baud,
              LineBytesPerSecond);
  OtherFiles others;
  if (!bench.StartSimulator(false) || !bench.Seed(memos) ||
      !MakeOtherFiles(bench.Notes(), files - memos, deeper, others) || !bench.PairFolder()) {
    return 1;
  }
  const int counted = CountFiles(bench.Notes());
  std::printf("organizer: %d memos (%s), %llu title and body bytes (line-rate minimum %.2f s)\n",
              memos,
              full ? "256-byte titles, 3584-byte bodies"
                   : "titles of 2-3 words and a number, bodies of 200-2000 bytes",
              static_cast<unsigned long long>(bench.Payload()),
              static_cast<double>(bench.Payload()) / LineBytesPerSecond);
  std::printf(
      "folder: %d files with the sync's marker and lock: %d memo files paired, %d notes "
      "and %d attachments below the category folders, %d at the top, %d in .git; the "
      "sync lists %d left alone\n\n",
      counted, memos, others.deeperNotes, others.attachments, others.top, others.git,
      bench.LeftAlone());
  if (!bench.Rounds(runs, memos, "unthrottled line")) {
    return 1;
  }
  std::printf("\n");
  if (!bench.StartSimulator(true) || !bench.Rounds(runs, memos, "115200 baud")) {
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace orlisk

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 5;
  int memos = 256;
  int files = 10000;
  int deeper = 3600;
  bool full = false;
  // --full is a flag; the rest are counts.
  std::vector<char*> counts = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0) {
      full = true;
    } else {
      counts.push_back(argv[i]);
    }
  }
  if (!orlisk::bench::ReadCounts(static_cast<int>(counts.size()), counts.data(),
                                 {{"--runs", &runs, 1, INT_MAX},
                                  {"--memos", &memos, 1, 256},
                                  {"--files", &files, 1, 1'000'000},
                                  {"--deeper", &deeper, 0, 1'000'000}}) ||
      files < memos + deeper + 30) {
    std::fprintf(stderr,
                 "usage: sync-bench [--runs R] [--memos N] [--files F] [--deeper D] [--full]   "
                 "(N from 1 to 256, F at least N + D + 30)\n");
    return 2;
  }
  return orlisk::Run(runs, memos, files, deeper, full);
}
