// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string>
#include <vector>

namespace orlisk::test {

// One ordered record of everything the fakes saw, so a test can check the order of status
// texts, pointer changes, messages and library calls together.
struct Journal {
  std::vector<std::string> entries;
  void Add(std::string entry) { entries.push_back(std::move(entry)); }
  void Clear() { entries.clear(); }
};

}  // namespace orlisk::test
