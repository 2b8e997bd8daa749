// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What the sync planner sees: both sides as they are now and the base, what both sides held
// after the last sync that finished each paired memo. Content hashes are opaque; the caller
// hashes the same text form on both sides, so equal texts give equal hashes, but a change is
// always judged against a side's own base (a transliterated title or body is no change).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive/SyncRecords.h"

namespace orlisk::sync {

using RecordId = std::uint32_t;
using ContentHash = std::string;

// A memo as the organizer lists it; a memo in numbered parts has several record IDs.
struct OrganizerMemo {
  std::vector<RecordId> recordIds;
  int category = 0;
  std::string title;
  ContentHash hash;
  // The archive holds this content, so deleting the memo loses nothing.
  bool archived = false;
  // Some of its numbered parts are not listed: it is never taken for the whole memo.
  bool partsMissing = false;

  bool operator==(const OrganizerMemo&) const = default;
};

// A file as the folder shows it; path is relative, `CATEGORY/TITLE.txt`.
struct FolderFile {
  std::string path;
  ContentHash hash;
  // False for a file that cannot be read, is no regular file or links out of the folder.
  bool readable = true;
  // The archive holds this content, so deleting the file loses nothing.
  bool archived = false;
  // The title and the hash the organizer's memo has once this file is sent: its name and text
  // as organizer text (transliterated, the title cut to its field), read back. Empty when the
  // caller did not work them out (a file paired and unchanged): then they are its own.
  std::string sentTitle;
  ContentHash sentHash;

  bool operator==(const FolderFile&) const = default;
};

// One paired memo after the last sync that finished it (kept by the archive).
using PairingBase = SyncPairing;

struct SyncBase {
  std::vector<PairingBase> pairings;
};

struct OrganizerSide {
  std::vector<OrganizerMemo> memos;
  // Category numbers and their names, the folder names of the files.
  std::map<int, std::string> categories;
  // The organizer's tag table was full: the list may lack memos it holds, so nothing missing
  // from it counts as deleted.
  bool tagTableCut = false;
};

struct FolderSide {
  std::vector<FolderFile> files;
};

struct SyncOptions {
  // Go on past the deletion guards.
  bool force = false;
  // Pair afresh by category and title, as on a first sync; the base is not consulted.
  bool resync = false;
  // Local time of this sync, `YYYYMMDD-HHMMSS`, for conflict copies' names.
  std::string conflictStamp;
};

}  // namespace orlisk::sync
