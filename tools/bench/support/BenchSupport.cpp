// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "bench/BenchSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>

#include "link/Records.h"
#include "link/ViveZir.h"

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
  ++count;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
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
    if (*option->value < option->least || *option->value > option->most) {
      return false;
    }
  }
  return true;
}

RunFolder::RunFolder(std::string_view bench, std::string_view stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror((std::string(bench) + ": mkdtemp").c_str());
    return;
  }
  path_ = pattern;
}

RunFolder::~RunFolder() {
  if (Made()) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
}

std::string FullMemoTitle(int k) {
  std::string title(memo_record::TitleCapacity, 'A');
  for (std::size_t i = 0; i < title.size(); ++i) {
    title[i] = static_cast<char>('A' + (static_cast<std::size_t>(k) + i) % 26);
  }
  return title;
}

std::string FullMemoBody(int k) {
  std::string body(memo_record::BodyCapacity, 'a');
  for (std::size_t i = 0; i < body.size(); ++i) {
    body[i] = i % 64 == 63   ? '\n'
              : i % 997 == 5 ? '\x7E'
                             : static_cast<char>('a' + (static_cast<std::size_t>(k) + i) % 26);
  }
  return body;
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
  link.sessions.CloseLinkSession();
  return ok;
}

}  // namespace orlisk::bench
