// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The memos a noisy-line test sends, and the part titles each should be stored under: the same
// for a seed on the fake clock and the one over a real pseudo-terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Result.h"
#include "link/Records.h"
#include "link/StrNumber.h"

namespace orlisk::test {

inline constexpr int SendsPerSeed = 50;

// The titles of the parts a body of bodyLength bytes goes as.
inline std::vector<std::string> PartTitles(const std::string& title, std::size_t bodyLength) {
  const std::size_t parts =
      std::max<std::size_t>(1, (bodyLength + MemoPartLength - 1) / MemoPartLength);
  if (parts == 1) {
    return {title};
  }
  std::vector<std::string> titles;
  for (std::size_t i = 1; i <= parts; ++i) {
    titles.push_back(title + " " + StrNumber(static_cast<int64_t>(i)) + " of" +
                     StrNumber(static_cast<int64_t>(parts)));
  }
  return titles;
}

// One send and what came of it.
struct NoisySend {
  std::string title;
  std::string body;
  bool opened = false;
  Status result;
  std::size_t messages = 0;
  [[nodiscard]] bool ReportedSuccess() const { return opened && result.Ok() && messages == 0; }
};

// Short memos with a unique title each, some carrying the bytes the framing escapes, and one
// of several parts.
inline NoisySend MakeNoisySend(int seed, int k) {
  NoisySend send;
  send.title = "s" + std::to_string(seed) + " m" + std::to_string(k);
  send.body = "body " + std::to_string(k * 37 % 101) + (k % 3 == 0 ? " ~}~ \x7E\x7D" : "") +
              std::string(static_cast<std::size_t>(k % 7) * 3, 'a' + static_cast<char>(k % 26));
  if (k == SendsPerSeed / 2) {
    send.body = std::string(MemoPartLength, 'p') + send.body;
  }
  return send;
}

// Checks the titles the organizer holds against the sends: no title twice, and every part of a
// send reported as done stored. Returns how many sends were reported as done.
inline int ExpectEachPartStoredOnce(const std::vector<std::string>& storedTitles,
                                    const std::vector<NoisySend>& sends) {
  std::map<std::string, int> copies;
  for (const std::string& title : storedTitles) {
    ++copies[title];
  }
  for (const auto& [title, count] : copies) {
    EXPECT_EQ(count, 1) << title << " stored " << count << " times";
  }
  int succeeded = 0;
  for (const NoisySend& send : sends) {
    if (!send.ReportedSuccess()) {
      continue;
    }
    ++succeeded;
    for (const std::string& part : PartTitles(send.title, send.body.size())) {
      EXPECT_EQ(copies.count(part), 1u) << part << " reported sent but not stored";
    }
  }
  return succeeded;
}

}  // namespace orlisk::test
