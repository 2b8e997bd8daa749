// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "link/Records.h"
#include "link/ViveZir.h"

// Times child programs, fills an organizer with reproducible memos and does the small chores
// around a benchmark run. Failure comes back as a value the caller has to test: false, a negative
// time or an empty path. Memo text depends on the index alone, so repeated runs upload the same
// bytes. The functions share no state except the process environment, which TimedRun passes to its
// child, so variables a benchmark sets beforehand reach the program it measures.
extern char** environ;

namespace orlisk::bench {

namespace fs = std::filesystem;

void PrintedMessages::ShowMessage(std::string_view text, std::string_view detail) {
  if (withDetail_) {
    std::fprintf(stderr, "%s showed \"%.*s\" %.*s\n", speaker_.c_str(),
                 static_cast<int>(text.size()), text.data(), static_cast<int>(detail.size()),
                 detail.data());
  } else {
    std::fprintf(stderr, "%s showed \"%.*s\"\n", speaker_.c_str(), static_cast<int>(text.size()),
                 text.data());
  }
  // Callers compare this with zero after an upload, so any message shown fails the seeding.
  ++count;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value. An even count gives the upper middle one: 1, 2, 3, 4 yields 3.
  return values[values.size() / 2];
}

bool ReadCounts(int argc, char** argv, std::initializer_list<CountOption> options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const CountOption& o) { return o.name == arg; });
    if (option == options.end() || i + 1 >= argc) {
      return false;
    }
    *option->value = std::atoi(argv[++i]);
    // The target is already overwritten here, so after false the caller's defaults may be gone.
    if (*option->value < option->least || *option->value > option->most) {
      return false;
    }
  }
  return true;
}

RunFolder::RunFolder(std::string_view bench, std::string_view stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror((std::string(bench) + ": mkdtemp").c_str());
    return;
  }
  path_ = pattern;
}

RunFolder::~RunFolder() {
  if (Made()) {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(path_, ignored);
  }
}

std::string FullMemoTitle(int k) {
  std::string title(memo_record::TitleCapacity, 'A');
  for (std::size_t i = 0; i < title.size(); ++i) {
    // Each title starts one letter further on and wraps after Z: k = 27 starts with B, like k = 1.
    title[i] = static_cast<char>('A' + (static_cast<std::size_t>(k) + i) % 26);
  }
  return title;
}

std::string FullMemoBody(int k) {
  std::string body(memo_record::BodyCapacity, 'a');
  for (std::size_t i = 0; i < body.size(); ++i) {
    // The line break is tested first and ends every 64-byte line; 0x7E falls at offsets 5, 1002,
    // 1999 and so on.
    body[i] = i % 64 == 63   ? '\n'
              : i % 997 == 5 ? '\x7E'
                             : static_cast<char>('a' + (static_cast<std::size_t>(k) + i) % 26);
  }
  return body;
}

double TimedRun(std::vector<std::string> words, const std::filesystem::path& input,
                const std::filesystem::path& output, const std::filesystem::path& errors,
                std::string_view bench) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    // These pointers borrow from words, which must stay unchanged until the spawn.
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  // If the spawn fails, -1 remains, which WIFEXITED does not take for a normal exit, so the
  // failure branch below runs.
  int status = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    ::waitpid(pid, &status, 0);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream err(errors);
    std::string line;
    std::getline(err, line);
    std::fprintf(stderr, "%.*s: %s %s failed (status %d): %s\n", static_cast<int>(bench.size()),
                 bench.data(), fs::path(words[0]).filename().c_str(),
                 words.size() > 1 ? words[1].c_str() : "",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1, line.c_str());
    return -1;
  }
  return seconds;
}

bool SeedFullMemos(ViveZir& link, int16_t port, int memos, std::string_view bench) {
  if (!link.sessions.OpenLinkSession(port)) {
    std::fprintf(stderr, "%.*s: the organizer did not answer\n", static_cast<int>(bench.size()),
                 bench.data());
    return false;
  }
  bool ok = true;
  for (int k = 0; ok && k < memos; ++k) {
    ok = link.upload.SendMemo(FullMemoTitle(k), FullMemoBody(k), static_cast<int16_t>(k % 8)).Ok();
  }
  // Reached after a failed upload too, so an opened session is always closed.
  link.sessions.CloseLinkSession();
  return ok;
}

}  // namespace orlisk::bench
