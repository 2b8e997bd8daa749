// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What the archive keeps of a folder synced with the organizer: the folder's marker, the base of
// every paired memo (what both sides held after the last sync that finished it), the records a
// cut-off sync left to delete, the stamps of the files last hashed, and the exact bytes of every
// file version a sync has seen. Plain values; MemoArchive stores and loads them.

#include <cstdint>
#include <string>
#include <vector>

namespace orlisk {

// One paired memo after the last sync that finished it. Hashes are opaque texts; titles, paths
// and category names are UTF-8.
struct SyncPairing {
  // The organizer's record IDs of the memo, its parts in order.
  std::vector<std::uint32_t> recordIds;
  int category = 0;
  std::string title;
  std::string organizerHash;
  // Relative to the folder: `CATEGORY/TITLE.txt`.
  std::string path;
  std::string fileHash;
  // An open conflict: the copy written beside the file with the organizer's text. While the
  // copy is there the organizer is left alone; once the user deletes it the file's text goes.
  std::string conflictCopy;

  bool operator==(const SyncPairing&) const = default;
};

// A record that must leave the organizer: a part of a memo whose sending was cut off, or the
// old record of a memo replaced. Deleted at the start of the next sync when a record with this ID
// and title is still there.
struct PendingDelete {
  std::uint32_t recordId = 0;
  std::string title;  // UTF-8, as listed

  bool operator==(const PendingDelete&) const = default;
};

// A file as it was when it was last hashed: while these are the same, its bytes are taken as
// unchanged and not read again.
struct FileStamp {
  std::string path;  // relative to the folder
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  std::uint64_t inode = 0;
  std::string hash;

  bool operator==(const FileStamp&) const = default;
};

// The state of one synced folder, known by the token of its marker file.
struct SyncFolderState {
  std::string folderPath;  // absolute, as last synced
  std::vector<SyncPairing> pairings;
  std::vector<PendingDelete> pendingDeletes;

  bool operator==(const SyncFolderState&) const = default;
};

// A file's bytes as a sync saw them, kept so that no version is ever lost.
struct FileVersion {
  std::string hash;
  std::string bytes;
  std::string path;  // where it was seen first
};

}  // namespace orlisk
