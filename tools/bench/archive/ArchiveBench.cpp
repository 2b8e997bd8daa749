// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// archive-bench: the archive with 100,000 memos, made here in a folder of its own. Prints the
// median time of a search of one word and of a prefix (the list's first page, and the page with
// the count, as the archive window asks at each key), of archiving a download of 256 full memos
// (256-byte titles, 3584-byte bodies) as a Refresh does, of opening the file and of checking it,
// of opening the archive window through the real menu item until its first rows are painted, and
// of exporting 20,000 memos that share one title. Up to 200,000 memos it also times whole
// processes: `orlisk archive WORD` against `grep -rlw WORD` over the same memos exported, and
// `orlisk archive --json` of a word in about half the memos (time and largest resident size).
//
//   archive-bench [--memos N]   (default 100000; 1000000 for the million-memo figures)
//
// Runs with QT_QPA_PLATFORM=offscreen unless a platform is given.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/AppWiring.h"
#include "app/ArchiveFrm.h"
#include "app/OrliskMain.h"
#include "app/QtPlatform.h"
#include "app_base/WorkGate.h"
#include "archive/ArchiveFolder.h"
#include "archive/ArchiveService.h"
#include "bench/BenchSupport.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

constexpr double SearchTargetMs = 20;
constexpr double ArchivingTargetMs = 50;
constexpr double WindowTargetMs = 300;
constexpr double SameTitleTargetMs = 1000;
constexpr int SameTitleMemos = 20000;
constexpr int Runs = 21;
constexpr double RareMillionTargetMs = 5;
constexpr double CommonMillionTargetMs = 20;
constexpr double HalfTargetMs = 1000;
constexpr double HalfTargetMb = 60;
constexpr int ProcessesUpTo = 200000;

double Ms(Wall::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <typename Fn>
double MedianMs(int runs, Fn&& fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Wall::now();
    fn(i);
    times.push_back(Ms(Wall::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

const char* Verdict(double ms, double target) {
  return ms <= target ? "met" : "missed";
}

// A process run to its end, its output thrown away: wall time, largest resident size, status.
struct Ran {
  double ms = -1;
  double maxMb = 0;
  int status = -1;
};
Ran RunProcess(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Ran ran;
  const auto start = Wall::now();
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) == pid) {
      ran.ms = Ms(Wall::now() - start);
      ran.maxMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
      ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return ran;
}

template <typename Fn>
Ran MedianRun(int runs, Fn&& fn) {
  std::vector<Ran> all;
  for (int i = 0; i < runs; ++i) {
    all.push_back(fn());
  }
  std::sort(all.begin(), all.end(), [](const Ran& a, const Ran& b) { return a.ms < b.ms; });
  return all[all.size() / 2];
}

// Words of memos: a few common ones, many rare ones, some with Windows-1252 accents.
class Words {
 public:
  Words() {
    const char* common[] = {"meeting", "call", "buy",  "train",      "notes",
                            "list",    "trip", "idea", "book",       "the",
                            "and",     "for",  "with", "d\xE9j\xE0", "caf\xE9"};
    for (const char* w : common) {
      words_.emplace_back(w);
    }
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
      std::string w;
      const int length = 4 + static_cast<int>(random() % 7);
      for (int k = 0; k < length; ++k) {
        w += static_cast<char>('a' + random() % 26);
      }
      words_.push_back(w);
    }
  }
  // Text of about length bytes.
  std::string Text(std::mt19937& random, std::size_t length) const {
    std::string text;
    while (text.size() < length) {
      // One word in four is a common one.
      const std::size_t k = random() % 4 == 0 ? random() % 15 : random() % words_.size();
      text += words_[k];
      text += random() % 12 == 0 ? "\r\n" : " ";
    }
    text.resize(length);
    return text;
  }
  [[nodiscard]] const std::string& At(std::size_t k) const { return words_[k]; }
  [[nodiscard]] std::size_t Size() const { return words_.size(); }

 private:
  std::vector<std::string> words_;
};

bool Fill(MemoArchive& archive, int memos, const Words& words) {
  std::mt19937 random(11);
  // Complete downloads of 256 memos each: the organizer held each batch in its turn, as a full
  // organizer would, so one batch is on it at the end.
  MemoDownload batch;
  batch.complete = true;
  for (int k = 0; k < memos; ++k) {
    const std::size_t bodyLength = 100 + random() % 1400;
    batch.memos.push_back({k, static_cast<uint8_t>(k % 8), words.Text(random, 10 + random() % 40),
                           words.Text(random, bodyLength), "Category " + std::to_string(k % 8)});
    if (batch.memos.size() == 256 || k + 1 == memos) {
      // As the window does after each Refresh: the new memos' words indexed right after.
      const Result<ArchiveSummary> archived = archive.ArchiveDownload(batch, 1700000000 + k);
      const Status indexed = archived ? archive.CatchUpIndex() : Status(archived.Error());
      if (!indexed) {
        std::fprintf(stderr, "archive-bench: %s\n", indexed.Reason().c_str());
        return false;
      }
      batch.memos.clear();
    }
  }
  return true;
}

// The real window over the archive file; Notivex > Archive until its list has painted rows.
double OpenWindowMs(FileArchiveService& archive) {
  bench::PrintedMessages messages("archive-bench: the program", true);
  QtPlatform platform;
  platform.Use(messages);
  WorkGate gate;
  SerialTops tops{SerialOptions{}};  // no organizer: the window only opens
  ViveZir link(tops.Library(), messages, tops);
  const std::unique_ptr<OrliskMain> owned =
      AppWiring(platform.Platform(), gate, archive).Window(link);
  OrliskMain& window = *owned;
  platform.Attach(window);
  window.Load();
  window.OpenArchive();  // as the program does right after its start
  window.show();
  QApplication::processEvents();
  auto* item = window.findChild<QAction*>(QStringLiteral("ArchiveMemo"));

  const auto start = Wall::now();
  item->trigger();
  ArchiveFrm* frame = window.archiveWindow();
  auto* list =
      frame != nullptr ? frame->findChild<QTableView*>(QStringLiteral("ArchiveList")) : nullptr;
  if (list == nullptr || list->model()->rowCount() == 0) {
    std::fprintf(stderr, "archive-bench: the archive window shows no rows\n");
    return -1;
  }
  list->viewport()->repaint();  // the rows on screen
  const double ms = Ms(Wall::now() - start);
  std::printf("  window rows       %d of the first page shown\n", list->model()->rowCount());
  return ms;
}

// Whole processes over the archive file: the program against grep over the same memos as files.
int TimeProcesses(const fs::path& path, const fs::path& folder, const Words& words) {
  std::string rare;
  std::string half;
  {
    Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(path);
    if (!opened) {
      std::fprintf(stderr, "archive-bench: %s\n", opened.Reason().c_str());
      return 1;
    }
    MemoArchive& archive = *opened.Value();
    const int64_t all = archive.Count({});
    // A rare word that some memos have, and the common word nearest to half of the memos.
    for (std::size_t k = 15; k < words.Size() && rare.empty(); ++k) {
      if (archive.Count({words.At(k)}) > 0) {
        rare = words.At(k);
      }
    }
    int64_t nearest = -1;
    for (std::size_t k = 0; k < 15; ++k) {
      const int64_t n = archive.Count({words.At(k)});
      if (nearest < 0 || std::llabs(n - all / 2) < std::llabs(nearest - all / 2)) {
        nearest = n;
        half = words.At(k);
      }
    }
    std::printf("\n  whole processes   rare word '%s' in %lld memos, '%s' in %lld of %lld\n",
                rare.c_str(), static_cast<long long>(archive.Count({rare})), half.c_str(),
                static_cast<long long>(nearest), static_cast<long long>(all));
    const auto start = Wall::now();
    const FolderResult exported = ExportArchive(archive, folder / "exported");
    if (!exported.ok) {
      std::fprintf(stderr, "archive-bench: %s\n", exported.problem.c_str());
      return 1;
    }
    std::printf("  exported          %d memo files in %.1f s (for grep)\n", exported.memos,
                std::chrono::duration<double>(Wall::now() - start).count());
  }
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);  // the archive at folder/Orlisk/archive.sqlite
  const std::string exported = (folder / "exported").string();
  constexpr int ProcessRuns = 5;
  const Ran grep = MedianRun(ProcessRuns, [&] {
    return RunProcess({"grep", "-rlw", rare, exported});
  });
  const Ran search = MedianRun(ProcessRuns, [&] {
    return RunProcess({ORLISK_PATH, "archive", rare});
  });
  const Ran json = MedianRun(ProcessRuns, [&] {
    return RunProcess({ORLISK_PATH, "archive", "--json", half});
  });
  if (search.status != 0 || json.status != 0) {
    std::fprintf(stderr, "archive-bench: orlisk archive failed\n");
    return 1;
  }
  const double ratio = search.ms / grep.ms;
  std::printf(
      "  orlisk archive    %.1f ms, grep -rlw %.0f ms: %.3f of it (target at most 0.1: %s)\n",
      search.ms, grep.ms, ratio, ratio <= 0.1 ? "met" : "missed");
  std::printf(
      "  archive --json    '%s' %.0f ms, %.1f MB largest resident (targets %.0f ms, %.0f MB: "
      "%s)\n",
      half.c_str(), json.ms, json.maxMb, HalfTargetMs, HalfTargetMb,
      json.ms <= HalfTargetMs && json.maxMb <= HalfTargetMb ? "met" : "missed");
  return 0;
}

int Run(int memos) {
  const bench::RunFolder run("archive-bench", "orlisk-archive-bench");
  if (!run.Made()) {
    return 1;
  }
  const fs::path& folder = run.Path();
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  const fs::path path = folder / "Orlisk" / "archive.sqlite";
  const Words words;
  int status = 0;
  {
    Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(path);
    const auto made = Wall::now();
    if (!opened || !Fill(*opened.Value(), memos, words)) {
      std::fprintf(stderr, "archive-bench: %s\n", opened.Reason().c_str());
      return 1;
    }
    std::printf("archive-bench: %d memos (bodies 100-1500 bytes) made in %.1f s, file %.1f MB\n\n",
                memos, std::chrono::duration<double>(Wall::now() - made).count(),
                static_cast<double>(fs::file_size(path)) / 1e6);
  }
  {
    std::unique_ptr<MemoArchive> archive;
    const double openMs = MedianMs(5, [&](int) {
      archive.reset();
      Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(path);
      archive = opened ? std::move(opened).Value() : nullptr;
    });
    std::printf("  open              %.1f ms (median of 5)\n", openMs);
    const auto checkStart = Wall::now();
    const Status checked = archive->Check();
    std::printf("  check (--check)   %.0f ms, %s\n", Ms(Wall::now() - checkStart),
                checked ? "no damage found" : checked.Reason().c_str());

    std::mt19937 random(3);
    auto search = [&](const std::string& query) {
      ArchiveQuery q;
      q.query = query;
      const Result<std::vector<ArchivedMemo>> page = archive->List(q, 0, 200);
      return archive->Count(q) + (page ? static_cast<int64_t>(page.Value().size()) : 0);
    };
    int64_t found = 0;
    const double wordMs = MedianMs(
        Runs, [&](int) { found += search(words.At(15 + random() % (words.Size() - 15))); });
    const double commonMs =
        MedianMs(Runs, [&](int i) { found += search(words.At(static_cast<std::size_t>(i % 15))); });
    const double prefixMs = MedianMs(Runs, [&](int) {
      found += search(words.At(15 + random() % (words.Size() - 15)).substr(0, 3) + "*");
    });
    // The first page alone: what the window paints before it counts.
    auto firstPage = [&](const std::string& query) {
      ArchiveQuery q;
      q.query = query;
      const Result<std::vector<ArchivedMemo>> page = archive->List(q, 0, 200);
      return page ? static_cast<int64_t>(page.Value().size()) : 0;
    };
    const double wordPageMs = MedianMs(
        Runs, [&](int) { found += firstPage(words.At(15 + random() % (words.Size() - 15))); });
    const double commonPageMs = MedianMs(
        Runs, [&](int i) { found += firstPage(words.At(static_cast<std::size_t>(i % 15))); });
    const bool million = memos >= 1000000;
    std::printf("  search, one word  %.2f ms median (rare words; target at most %.0f: %s)\n",
                wordMs, SearchTargetMs, Verdict(wordMs, SearchTargetMs));
    std::printf("  first page, rare  %.2f ms median (the page alone%s%s)\n", wordPageMs,
                million ? "; at a million, target at most 5: " : "",
                million ? Verdict(std::max(wordMs, wordPageMs), RareMillionTargetMs) : "");
    std::printf("  first page, common %.2f ms median (the page alone)\n", commonPageMs);
    if (million) {
      std::printf(
          "  at 1,000,000      rare word %.2f ms (target %.0f: %s); common word, the page "
          "alone %.2f ms (target %.0f: %s), with the count %.2f ms (%s)\n",
          wordMs, RareMillionTargetMs, Verdict(wordMs, RareMillionTargetMs), commonPageMs,
          CommonMillionTargetMs, Verdict(commonPageMs, CommonMillionTargetMs), commonMs,
          Verdict(commonMs, CommonMillionTargetMs));
    }
    std::printf("  search, common    %.2f ms median (words in most memos: %s)\n", commonMs,
                Verdict(commonMs, SearchTargetMs));
    std::printf("  search, prefix    %.2f ms median (three letters and *: %s)\n", prefixMs,
                Verdict(prefixMs, SearchTargetMs));

    // A Refresh's download: 256 full memos, the first time new, then seen again, complete.
    std::mt19937 full(5);
    MemoDownload download;
    download.complete = true;
    for (int k = 0; k < 256; ++k) {
      download.memos.push_back({1000000 + k, static_cast<uint8_t>(k % 8), words.Text(full, 256),
                                words.Text(full, 3584), "Category " + std::to_string(k % 8)});
    }
    const auto first = Wall::now();
    const Result<ArchiveSummary> added = archive->ArchiveDownload(download, 1800000000);
    const double firstMs = Ms(Wall::now() - first);
    // What the window does right after, in its next idle step: the new memos' words indexed.
    const auto index = Wall::now();
    const Status indexed = archive->CatchUpIndex();
    const double indexMs = Ms(Wall::now() - index);
    const double againMs =
        MedianMs(Runs, [&](int i) { (void)archive->ArchiveDownload(download, 1800000001 + i); });
    if (!added || !indexed) {
      std::fprintf(stderr, "archive-bench: %s\n",
                   (!added ? added.Reason() : indexed.Reason()).c_str());
      status = 1;
    }
    std::printf(
        "  archive 256 memos %.1f ms new, %.1f ms median seen again (target at most %.0f: "
        "%s)\n",
        firstMs, againMs, ArchivingTargetMs,
        Verdict(std::max(firstMs, againMs), ArchivingTargetMs));
    std::printf("  index catch-up    %.1f ms right after, once the Refresh is over\n", indexMs);
    // A search made before the catch-up: it indexes the new memos first.
    for (DownloadedMemo& memo : download.memos) {
      memo.body[0] = '#';  // new content: new memos
    }
    if (!archive->ArchiveDownload(download, 1800000100).Ok()) {
      status = 1;
    }
    const auto before = Wall::now();
    found += search(words.At(0));
    std::printf("  search, new memos %.1f ms (a common word, before the catch-up: it indexes)\n",
                Ms(Wall::now() - before));
    std::printf("  (%lld results counted)\n", static_cast<long long>(found));
  }
  {
    // Memos of one title are named "Note", "Note (2)" ...: each name is found with one look.
    const std::unique_ptr<MemoArchive> same = MemoArchive::OpenInMemory();
    MemoDownload download;
    for (int k = 0; k < SameTitleMemos; ++k) {
      download.memos.push_back({k, 0, "Note", "memo " + std::to_string(k), "Notes"});
    }
    if (same == nullptr || !same->ArchiveDownload(download, 1800000000).Ok()) {
      std::fprintf(stderr, "archive-bench: the memos of one title cannot be archived\n");
      return 1;
    }
    const auto start = Wall::now();
    const FolderResult exported = ExportArchive(*same, folder / "same-title");
    const double exportMs = Ms(Wall::now() - start);
    if (!exported.ok) {
      std::fprintf(stderr, "archive-bench: %s\n", exported.problem.c_str());
      status = 1;
    }
    std::printf("  export, one title %d memos in %.0f ms (target under %.0f: %s)\n", exported.memos,
                exportMs, SameTitleTargetMs, Verdict(exportMs, SameTitleTargetMs));
  }
  if (memos <= ProcessesUpTo) {
    status |= TimeProcesses(path, folder, words);
  }
  {
    FileArchiveService service(path);
    const double windowMs = OpenWindowMs(service);
    if (windowMs < 0) {
      status = 1;
    } else {
      std::printf(
          "  window open       %.1f ms to the first rows painted (target at most %.0f: "
          "%s)\n",
          windowMs, WindowTargetMs, Verdict(windowMs, WindowTargetMs));
    }
  }
  return status;
}

}  // namespace
}  // namespace orlisk

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int memos = 100000;
  if (!orlisk::bench::ReadCounts(argc, argv, {{"--memos", &memos, 1, INT_MAX}})) {
    std::fprintf(stderr, "usage: archive-bench [--memos N]\n");
    return 2;
  }
  if (::getenv("QT_QPA_PLATFORM") == nullptr && ::getenv("DISPLAY") == nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication application(argc, argv);
  return orlisk::Run(memos);
}
