// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A sync of the organizer with a folder: both sides read, every version of either kept in the
// archive, the plan made and, unless only planned, carried out one step at a time. The base of
// a memo is stored the moment its steps are done, so a sync cut off anywhere (the line, the
// process, the disk) leaves each side old or new, and the next sync finishes the work: parts of
// a memo whose sending was cut off, and the old records of replaced memos, are kept as records
// to delete and deleted first. One sync at a time per archive and per folder. Needs an open
// link session; opens and closes none.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/MemoArchive.h"
#include "base/Result.h"
#include "link/ViveZir.h"
#include "sync/SyncPlan.h"

namespace orlisk::sync {

struct SyncRequest {
  std::filesystem::path folder;
  bool dryRun = false;
  bool resync = false;
  bool force = false;
  // The organizer's password (8-bit, may be empty), for a locked organizer; the caller's own,
  // not copied, so it lives where the caller keeps it (and wipes it) only.
  std::string_view password;
  // Local time of the sync, `YYYYMMDD-HHMMSS`, for conflict copies' names.
  std::string stamp;
  // Seconds since 1970, as the archive dates what it keeps.
  int64_t now = 0;
  // Set (by a signal handler) to stop between two steps.
  const volatile std::sig_atomic_t* stop = nullptr;
  // Told each step's line the moment the step is done (progress for people watching).
  std::function<void(const std::string& line)> stepDone;
};

struct SyncReport {
  // Ok when everything planned was done; else why it stopped or never began:
  //   Guarded: a guard refused the plan, or the folder is not the one synced before (nothing
  //     written; the reason says which option goes on);
  //   Folder: the folder cannot be used, or another sync holds it or the archive;
  //   Archive: the archive cannot be read or written;
  //   Partial: the organizer's list was not read whole (nothing written);
  //   the link's kinds (Unreachable, Locked, Refused, NoRoom) when the organizer failed;
  //   Stopped: stopped between two steps; Conflict is not used here (see conflicts).
  Status outcome;
  // What was planned (all of it, also on a dry run or a refusal).
  SyncPlan plan;
  // One line for each step done, in order, as people read them.
  std::vector<std::string> done;
  // Memos left as conflicts (a conflict copy written now or still there).
  std::size_t conflicts = 0;
  // No sync with this folder before (or --resync): memos were paired afresh.
  bool paired = false;
};

class FolderSync {
 public:
  // archiveLock is the lock file that keeps a second sync off the same archive (none: empty).
  FolderSync(ViveZir& link, MemoArchive& archive, std::filesystem::path archiveLock)
      : link_(link), archive_(archive), archiveLock_(std::move(archiveLock)) {}

  [[nodiscard]] SyncReport Run(const SyncRequest& request);

 private:
  ViveZir& link_;
  MemoArchive& archive_;
  std::filesystem::path archiveLock_;
};

// What a plan leaves alone and why, a line each as Describe gives them; the files that are no
// memo files (left alone at every sync) as one line with their count.
[[nodiscard]] std::string LeftAloneText(const SyncPlan& plan);
// The report for people: a line for each step done, then what was left alone and why.
[[nodiscard]] std::string SummaryOf(const SyncReport& report);

}  // namespace orlisk::sync
