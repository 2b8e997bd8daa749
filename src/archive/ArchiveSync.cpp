// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// What the archive keeps of synced folders: each folder's state and file stamps, replaced whole
// by each store, and the file versions, which are only ever added.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveSql.h"
#include "archive/MemoArchive.h"

namespace orlisk {
namespace {

// The digits of the highest record ID (2^32 - 1).
constexpr std::size_t RecordIdMaxDigits = 10;

// The text is empty only before the first number, so that test puts commas between numbers and
// none in front: 5, 0, 12 gives "5,0,12". No IDs give an empty text, which ParseRecordIds reads
// back as an empty list and not as damage.
std::string RecordIdsText(const std::vector<std::uint32_t>& recordIds) {
  std::string text;
  for (const std::uint32_t id : recordIds) {
    text += (text.empty() ? "" : ",") + std::to_string(id);
  }
  return text;
}

// The record IDs of a text RecordIdsText wrote; nullopt for any other text (a number out of
// range, a sign, a space, a leading zero, an empty number between commas).
std::optional<std::vector<std::uint32_t>> ParseRecordIds(std::string_view text) {
  // Takes one number per turn, up to the next comma or the end. For "7,12" the first turn reads 7
  // and moves at to 2; the second ends at 4, the text's size, and returns both. For "7," the
  // second turn finds an empty number and the whole text is refused.
  std::vector<std::uint32_t> ids;
  if (text.empty()) {
    return ids;
  }
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    const std::string_view number = text.substr(at, end - at);
    // The limit on digits comes before the arithmetic: ten digits make at most 9999999999, which
    // the 64-bit value below holds without overflow.
    if (number.empty() || number.size() > RecordIdMaxDigits ||
        (number.size() > 1 && number[0] == '0') ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : number) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Ten digits can still be too many: 4294967296 passes the check above and is refused here,
    // where the cast would have made it 0.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      return std::nullopt;
    }
    ids.push_back(static_cast<std::uint32_t>(value));
    if (end == text.size()) {
      return ids;
    }
    at = end + 1;
  }
}

// Tested on the 64-bit value before it is narrowed: cut to 32 bits, 4294967296 would become 0 and
// a pending delete would name another record.
bool IsRecordId(int64_t value) {
  return value >= 0 && value <= int64_t{std::numeric_limits<std::uint32_t>::max()};
}

// Negative categories pass, unlike negative record IDs; the one bound is what an int can hold.
bool IsCategory(int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// A row the archive's own writes never make: the state cannot be taken as it is.
Failure Damaged(std::string_view what) {
  return {ErrorKind::Archive, "the archive's sync state is damaged: " + std::string(what)};
}

}  // namespace

// Three outcomes: the state, an empty optional for a token with no row in sync_folders, or a
// failure. File stamps are not part of the state; SyncFileStamps reads them. SQLite refuses a
// BEGIN inside an open transaction, so a call made during one on this connection fails.
Result<std::optional<SyncFolderState>> MemoArchive::SyncFolder(std::string_view token) {
  // One read: a store by another process meanwhile is seen whole or not at all.
  const ReadTransaction reading(*statements_);
  if (!reading.Begun()) {
    return Fail("the archive cannot be read");
  }
  Statement folder(*statements_, "SELECT path FROM sync_folders WHERE token = ?1");
  folder.BindText(1, token);
  const int found = folder.Step();
  // No row is an answer, not an error: the folder is unknown. A statement that did not prepare
  // goes to the failure below, as Step gives SQLITE_ERROR for it.
  if (found == SQLITE_DONE) {
    return std::optional<SyncFolderState>();
  }
  if (found != SQLITE_ROW) {
    return Fail("the archive cannot be read");
  }
  SyncFolderState state;
  state.folderPath = folder.Bytes(0);
  // The path is copied already, so the row can go. The snapshot stays: it belongs to the
  // transaction, and the queries below still read the same moment.
  folder.Reset();

  Statement pairings(*statements_,
                     "SELECT record_ids, category, title, organizer_hash, path, file_hash, "
                     "conflict_copy FROM sync_pairings WHERE token = ?1 ORDER BY position");
  pairings.BindText(1, token);
  int step = pairings.Step();
  for (; step == SQLITE_ROW; step = pairings.Step()) {
    SyncPairing pairing;
    const std::string recordIds = pairings.Bytes(0);
    std::optional<std::vector<std::uint32_t>> parsed = ParseRecordIds(recordIds);
    // One bad row refuses the whole folder. Skipping it would give back a state that looks
    // complete with a pairing missing.
    if (!parsed) {
      return Damaged("a pairing of " + state.folderPath + " has record IDs \"" + recordIds + "\"");
    }
    pairing.recordIds = std::move(*parsed);
    if (!IsCategory(pairings.Int(1))) {
      return Damaged("a pairing of " + state.folderPath + " has category " +
                     std::to_string(pairings.Int(1)));
    }
    pairing.category = static_cast<int>(pairings.Int(1));
    pairing.title = pairings.Bytes(2);
    pairing.organizerHash = pairings.Bytes(3);
    pairing.path = pairings.Bytes(4);
    pairing.fileHash = pairings.Bytes(5);
    pairing.conflictCopy = pairings.Bytes(6);
    state.pairings.push_back(std::move(pairing));
  }
  // Cut short, the pairings would pass for all of them: the rest would be taken as new.
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  pairings.Reset();

  Statement deletes(*statements_,
                    "SELECT record_id, title FROM sync_pending_deletes WHERE token = ?1 "
                    "ORDER BY position");
  deletes.BindText(1, token);
  for (step = deletes.Step(); step == SQLITE_ROW; step = deletes.Step()) {
    // Checked ahead of the cast in the push_back below, which would wrap a value out of range
    // without a sign of it.
    if (!IsRecordId(deletes.Int(0))) {
      return Damaged("a record to delete of " + state.folderPath + " has record ID " +
                     std::to_string(deletes.Int(0)));
    }
    state.pendingDeletes.push_back({static_cast<std::uint32_t>(deletes.Int(0)), deletes.Bytes(1)});
  }
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return std::optional<SyncFolderState>(std::move(state));
}

// Several tokens may have the same path, as only the token is unique. With one stored as 4 and
// another as 9, the second is returned. Paths are compared byte for byte, so another spelling of
// the same folder finds nothing.
Result<std::optional<std::string>> MemoArchive::SyncTokenOfPath(std::string_view folderPath) {
  Statement find(*statements_,
                 "SELECT token FROM sync_folders WHERE path = ?1 ORDER BY stored DESC LIMIT 1");
  find.BindText(1, folderPath);
  const int step = find.Step();
  if (step == SQLITE_ROW) {
    return std::optional<std::string>(find.Bytes(0));
  }
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return std::optional<std::string>();
}

// Replaces the folder's row, pairings and pending deletes in one transaction; any return before
// the commit rolls back and leaves the earlier state whole. The file stamps are not touched.
Status MemoArchive::StoreSyncFolder(std::string_view token, const SyncFolderState& state) {
  WriteTransaction transaction(*statements_);
  Statement folder(
      *statements_,
      "INSERT INTO sync_folders(token, path, stored) VALUES (?1, ?2, "
      "(SELECT coalesce(max(stored), 0) + 1 FROM sync_folders)) "
      "ON CONFLICT(token) DO UPDATE SET path = excluded.path, stored = excluded.stored");
  Statement dropPairings(*statements_, "DELETE FROM sync_pairings WHERE token = ?1");
  Statement dropDeletes(*statements_, "DELETE FROM sync_pending_deletes WHERE token = ?1");
  Statement pairing(*statements_,
                    "INSERT INTO sync_pairings(token, position, record_ids, category, title, "
                    "organizer_hash, path, file_hash, conflict_copy) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  Statement pending(*statements_,
                    "INSERT INTO sync_pending_deletes(token, position, record_id, title) "
                    "VALUES (?1, ?2, ?3, ?4)");
  if (!transaction.Begun() || !folder.Ok() || !dropPairings.Ok() || !dropDeletes.Ok() ||
      !pairing.Ok() || !pending.Ok()) {
    return Fail("the archive cannot be written");
  }
  // The statement numbers the store itself, one above the highest of all folders: with folders at
  // 3 and 7, storing the first again makes it 8. The first folder of an empty table gets 1.
  folder.BindText(1, token).BindText(2, state.folderPath);
  dropPairings.BindText(1, token);
  dropDeletes.BindText(1, token);
  // The old rows must be gone before the inserts: positions start at 0 again, and (token,
  // position) is the primary key, so a row left over would make an insert fail.
  if (!folder.Run() || !dropPairings.Run() || !dropDeletes.Run()) {
    return Fail("the sync state cannot be stored");
  }
  int64_t position = 0;
  for (const SyncPairing& paired : state.pairings) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    pairing.Reset();
    // The text of the IDs is a temporary; BindText has SQLite copy it, so it need not live until
    // Run.
    pairing.BindText(1, token).Bind(2, position++).BindText(3, RecordIdsText(paired.recordIds));
    pairing.Bind(4, paired.category).BindText(5, paired.title).BindText(6, paired.organizerHash);
    pairing.BindText(7, paired.path).BindText(8, paired.fileHash);
    pairing.BindText(9, paired.conflictCopy);
    if (!pairing.Run()) {
      return Fail("the sync state cannot be stored");
    }
  }
  // Pending deletes are numbered in a table of their own, so their positions start over.
  position = 0;
  for (const PendingDelete& record : state.pendingDeletes) {
    pending.Reset();
    pending.BindText(1, token).Bind(2, position++).Bind(3, record.recordId);
    pending.BindText(4, record.title);
    if (!pending.Run()) {
      return Fail("the sync state cannot be stored");
    }
  }
  if (!transaction.Commit()) {
    return Fail("the archive cannot be written");
  }
  return {};
}

// No foreign keys tie these tables together, so each is cleared by token here; a new table keyed
// by token needs its line in this list. An unknown token deletes nothing and still succeeds.
Status MemoArchive::ForgetSyncFolder(std::string_view token) {
  WriteTransaction transaction(*statements_);
  if (!transaction.Begun()) {
    return Fail("the archive cannot be written");
  }
  for (const char* sql :
       {"DELETE FROM sync_folders WHERE token = ?1", "DELETE FROM sync_pairings WHERE token = ?1",
        "DELETE FROM sync_pending_deletes WHERE token = ?1",
        "DELETE FROM sync_file_stamps WHERE token = ?1"}) {
    Statement forget(*statements_, sql);
    forget.BindText(1, token);
    if (!forget.Run()) {
      return Fail("the sync state cannot be forgotten");
    }
  }
  if (!transaction.Commit()) {
    return Fail("the archive cannot be written");
  }
  return {};
}

// A single statement sees one moment of the file by itself, so no read transaction is opened. A
// token without stamps gives an empty list, not a failure.
Result<std::vector<FileStamp>> MemoArchive::SyncFileStamps(std::string_view token) {
  Statement read(*statements_,
                 "SELECT path, size, modified_ns, changed_ns, inode, hash FROM sync_file_stamps "
                 "WHERE token = ?1 ORDER BY path");
  read.BindText(1, token);
  std::vector<FileStamp> stamps;
  int step = read.Step();
  for (; step == SQLITE_ROW; step = read.Step()) {
    // The inode is kept as the 64 bits it is; SQLite's integers are signed.
    stamps.push_back({read.Bytes(0), read.Int(1), read.Int(2), read.Int(3),
                      static_cast<std::uint64_t>(read.Int(4)), read.Bytes(5)});
  }
  // Cut short, the files left out would be hashed again: no harm, but a failure all the same.
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return stamps;
}

// An empty list clears the folder's stamps. A path given twice breaks the key (token, path): that
// insert fails, and the rollback brings the earlier stamps back.
Status MemoArchive::StoreSyncFileStamps(std::string_view token,
                                        const std::vector<FileStamp>& stamps) {
  // A folder of thousands of files: one transaction and one statement, each stamp a step.
  WriteTransaction transaction(*statements_);
  Statement drop(*statements_, "DELETE FROM sync_file_stamps WHERE token = ?1");
  Statement add(*statements_,
                "INSERT INTO sync_file_stamps(token, path, size, modified_ns, changed_ns, inode, "
                "hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!transaction.Begun() || !drop.Ok() || !add.Ok()) {
    return Fail("the archive cannot be written");
  }
  drop.BindText(1, token);
  if (!drop.Run()) {
    return Fail("the file stamps cannot be stored");
  }
  for (const FileStamp& stamp : stamps) {
    add.Reset();
    add.BindText(1, token).BindText(2, stamp.path).Bind(3, stamp.size).Bind(4, stamp.modifiedNs);
    // An inode above the signed range is stored as a negative number, 2^64 - 1 as -1, and the cast
    // in SyncFileStamps turns it back.
    add.Bind(5, stamp.changedNs).Bind(6, static_cast<int64_t>(stamp.inode));
    add.BindText(7, stamp.hash);
    if (!add.Run()) {
      return Fail("the file stamps cannot be stored");
    }
  }
  if (!transaction.Commit()) {
    return Fail("the archive cannot be written");
  }
  return {};
}

// All or none: when one version fails, those before it in the list are rolled back too. The hash
// is taken as given, not computed from the bytes.
Status MemoArchive::KeepFileVersions(const std::vector<FileVersion>& versions, int64_t now) {
  WriteTransaction transaction(*statements_);
  // A version kept already keeps its bytes, the path and the time it was first seen at.
  Statement keep(*statements_,
                 "INSERT OR IGNORE INTO sync_file_versions(hash, bytes, path, first_seen) "
                 "VALUES (?1, ?2, ?3, ?4)");
  if (!transaction.Begun() || !keep.Ok()) {
    return Fail("the archive cannot be written");
  }
  for (const FileVersion& version : versions) {
    keep.Reset();
    keep.BindText(1, version.hash).BindBytes(2, version.bytes).BindText(3, version.path);
    keep.Bind(4, now);
    // An insert ignored for a hash already there also ends in SQLITE_DONE, so a duplicate counts
    // as success, within one list as well.
    if (!keep.Run()) {
      return Fail("a file version cannot be kept");
    }
  }
  if (!transaction.Commit()) {
    return Fail("the archive cannot be written");
  }
  return {};
}

Result<std::optional<std::string>> MemoArchive::KeptFileVersion(std::string_view hash) {
  Statement read(*statements_, "SELECT bytes FROM sync_file_versions WHERE hash = ?1");
  read.BindText(1, hash);
  const int step = read.Step();
  // An empty file that was kept gives an empty string, a hash never kept an empty optional:
  // callers must test the optional, not the length.
  if (step == SQLITE_ROW) {
    return std::optional<std::string>(read.Bytes(0));
  }
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return std::optional<std::string>();
}

// The answer is sorted and without repeats, whatever the order asked: for c, a, c with both kept
// it is a, c.
Result<std::vector<std::string>> MemoArchive::KeptFileHashes(
    const std::vector<std::string>& hashes) {
  std::vector<std::string> asked = hashes;
  // unique drops only neighbours that are equal, so the sort has to come first.
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  // A look-up in the index for each, all in one read.
  const ReadTransaction reading(*statements_);
  Statement kept(*statements_, "SELECT 1 FROM sync_file_versions WHERE hash = ?1");
  if (!reading.Begun() || !kept.Ok()) {
    return Fail("the archive cannot be read");
  }
  std::vector<std::string> found;
  for (const std::string& hash : asked) {
    kept.Reset();
    kept.BindText(1, hash);
    const int step = kept.Step();
    // An error must not pass for a hash that is not kept, so it ends the call instead of leaving
    // the hash out.
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
      return Fail("the archive cannot be read");
    }
    if (step == SQLITE_ROW) {
      found.push_back(hash);
    }
  }
  return found;
}

}  // namespace orlisk
