// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The archive in memory, on a clock that moves only when a test sets it.

#include <memory>
#include <string>

#include "archive/ArchiveService.h"

namespace orlisk::test {

class MemoryArchiveService : public ArchiveService {
 public:
  MemoryArchiveService() : archive_(MemoArchive::OpenInMemory()) {}
  MemoArchive* Archive() override { return problem.empty() ? archive_.get() : nullptr; }
  std::string Problem() const override { return problem; }
  int64_t Now() const override { return now; }

  int64_t now = 1000;
  std::string problem;  // set: there is no archive, for this reason

 private:
  std::unique_ptr<MemoArchive> archive_;
};

}  // namespace orlisk::test
