// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The sync plan: every write a sync would do, in order, computed from both sides and the base
// without touching either. The guards are checked on the whole plan; a refused plan holds no
// writes, only the refusals. Carrying a plan out and planning again gives an empty plan.

#include "sync/SyncState.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk::sync {

enum class StepKind {
  SendNewMemo,        // the file at path goes to the organizer as a new memo
  ReplaceMemo,        // the memo recordIds gets the text, category and title of the file at path
  WriteNewFile,       // the memo recordIds is written to the new file path
  OverwriteFile,      // the file at path gets the text of the memo recordIds
  MoveFile,           // the file at path is moved or renamed to target
  DeleteMemo,         // the memo recordIds is deleted on the organizer
  DeleteFile,         // the file at path is deleted
  WriteConflictCopy,  // the text of the memo recordIds is written to target, beside path
  RecordPairing,      // pairing becomes the base of its memo
  DropPairing,        // the base of the memo paired with path is forgotten
};

struct SyncStep {
  StepKind kind = StepKind::RecordPairing;
  std::vector<RecordId> recordIds;
  std::string path;
  std::string target;
  int category = 0;
  std::string title;
  // For RecordPairing. Its recordIds are empty when this plan's SendNewMemo or ReplaceMemo for
  // the same path stores the memo: the record IDs are the ones that store gets, and the caller
  // reads both sides' hashes back after the writes.
  PairingBase pairing;

  bool operator==(const SyncStep&) const = default;
};

// Conflict copies kept beside one memo file: past these a conflict is left alone with no copy.
inline constexpr std::size_t ConflictCopiesKept = 8;

enum class LeftAloneReason {
  Conflict,               // both sides changed differently; a conflict copy is (or was) written
  ConflictPending,        // a conflict copy is still there
  Ignored,                // hidden, editor temporary, conflict copy, not CATEGORY/TITLE.txt
  Unreadable,             // cannot be read, not a regular file, links out of the folder
  NotArchived,            // would be deleted, but the archive does not hold its content
  ListCut,                // missing from a cut organizer list: not read as deleted
  UnknownCategory,        // a folder that names no category of the organizer
  PartsMissing,           // some of the memo's numbered parts are not listed: not the whole memo
  ConflictCopiesFull,     // a conflict, but as many copies as are kept are beside the file
  ConflictCopyNameTaken,  // a conflict, but another file has the copy's name
};

struct LeftAlone {
  LeftAloneReason reason = LeftAloneReason::Ignored;
  std::string path;
  std::vector<RecordId> recordIds;

  bool operator==(const LeftAlone&) const = default;
};

enum class Guard {
  OrganizerEmpty,   // the organizer lists no memo while the base holds some
  FolderEmpty,      // the folder holds no file while the base holds some
  MassDeleteMemos,  // more than max(3, 20 %) of the paired memos would go from the organizer
  MassDeleteFiles,  // more than max(3, 20 %) of the paired files would go from the folder
  RecordsGone,      // most paired record IDs are gone: a reset or another organizer
};

struct SyncPlan {
  std::vector<SyncStep> steps;
  std::vector<LeftAlone> leftAlone;
  // Non-empty: nothing is to be written, and steps is empty.
  std::vector<Guard> refusals;
};

SyncPlan Reconcile(const SyncBase& base, const OrganizerSide& organizer, const FolderSide& folder,
                   const SyncOptions& options);

// The plan one step a line, then what is left alone and why, then the refusals.
std::string Describe(const SyncPlan& plan);

// Whether the planner takes a file at path for a memo's file: CATEGORY/TITLE.txt, nothing
// hidden, no editor's temporary file, no conflict copy. The others are only ever left alone.
[[nodiscard]] bool IsMemoFilePath(std::string_view path);

// Why an item is left alone, and what a guard refused, as Describe words them.
std::string LeftAloneWhy(LeftAloneReason reason);
std::string_view GuardWhy(Guard guard);

}  // namespace orlisk::sync
