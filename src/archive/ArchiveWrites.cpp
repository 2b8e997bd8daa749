// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// What changes the archive: downloads, merges (an import), removals and the index's catch-up.

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "archive/ArchiveSql.h"
#include "archive/MemoArchive.h"

namespace orlisk {
namespace {

// SQLite's own default: the log is copied into the file at the first commit past 4 MB.
constexpr int AutoCheckpointPages = 1000;

// The lowest number no memo has, in memo and among a download's new memos on their way; past
// the highest (MaxMemoId) only when a file was given it. id + 1 of the largest integer turns
// into a real number, which the bound leaves out.
constexpr const char* LowestFreeId =
    "SELECT min(free) FROM (SELECT 1 AS free UNION ALL SELECT id + 1 FROM main.memo UNION ALL "
    "SELECT id + 1 FROM temp.incoming) WHERE free <= ?1 AND free NOT IN (SELECT id FROM "
    "main.memo) AND free NOT IN (SELECT id FROM temp.incoming)";

}  // namespace

// FNV-1a over the content; only a key for the index, every match is checked byte for byte.
int64_t ContentKey(uint8_t category, std::string_view title, std::string_view body) {
  uint64_t hash = 14695981039346656037ULL;
  auto add = [&hash](uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  add(category);
  for (int shift = 0; shift < 32; shift += 8) {
    add(static_cast<uint8_t>(title.size() >> shift));
  }
  for (const char c : title) {
    add(static_cast<uint8_t>(c));
  }
  for (const char c : body) {
    add(static_cast<uint8_t>(c));
  }
  return static_cast<int64_t>(hash);
}

Result<int64_t> MemoArchive::NextId() {
  Statement last(*statements_, "SELECT coalesce(max(id), 0) FROM memo");
  if (last.Step() != SQLITE_ROW) {
    return Fail("the archive cannot be read");
  }
  return FreeId(std::clamp<int64_t>(last.Int(0), 0, MaxMemoId) + 1);
}

Result<int64_t> MemoArchive::FreeId(int64_t next) {
  if (next >= 1 && next <= MaxMemoId) {
    return next;
  }
  // The highest number is taken: a number left free below it, found by reading every id.
  Statement free(*statements_, LowestFreeId);
  free.Bind(1, MaxMemoId);
  if (free.Step() != SQLITE_ROW) {
    return Fail("the archive cannot be read");
  }
  if (free.IsNull(0)) {
    return Failure{ErrorKind::Archive, "no memo number is free"};
  }
  return free.Int(0);
}

Result<std::optional<int64_t>> MemoArchive::Find(uint8_t category, std::string_view title,
                                                 std::string_view body) {
  Statement find(*statements_, FindByContent);
  find.Bind(1, ContentKey(category, title, body)).Bind(2, category);
  find.BindBytes(3, title).BindBytes(4, body);
  const int step = find.Step();
  if (step == SQLITE_ROW) {
    return std::optional<int64_t>(find.Int(0));
  }
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return std::optional<int64_t>();
}

Result<ArchiveSummary> MemoArchive::ArchiveDownload(const MemoDownload& download, int64_t now) {
  WriteTransaction transaction(*statements_);
  if (!transaction.Begun()) {
    return Fail("the archive is busy");
  }
  Statement find(*statements_, FindByContent);
  Statement seenAgain(*statements_,
                      "UPDATE memo SET last_seen = ?2, record_id = ?3, category_name = ?4, "
                      "category_text = ?5, on_organizer = 1, gone_since = NULL WHERE id = ?1");
  // New memos wait in a table of their own and go into memo with one statement.
  Statement add(*statements_,
                std::string("INSERT INTO temp.incoming(") + MemoWriteColumns +
                    ") VALUES (?11, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, 1, NULL, ?8, ?9, ?10)");
  Statement seen(*statements_, "INSERT OR IGNORE INTO temp.seen(id) VALUES (?1)");
  Statement lastId(*statements_, "SELECT coalesce(max(id), 0) FROM memo");
  if (!find.Ok() || !seenAgain.Ok() || !add.Ok() || !seen.Ok() || lastId.Step() != SQLITE_ROW ||
      !Exec(db_, "DELETE FROM temp.seen") || !Exec(db_, "DELETE FROM temp.incoming")) {
    return Fail("the archive cannot be written");
  }
  // The write lock is held: nobody else adds. A file may hold numbers outside 1 to MaxMemoId
  // from before they were checked; one past the highest is then no number to give.
  int64_t nextId = std::clamp<int64_t>(lastId.Int(0), 0, MaxMemoId) + 1;
  lastId.Reset();
  std::map<std::tuple<uint8_t, std::string_view, std::string_view>, int64_t> added;
  ArchiveSummary summary;
  for (const DownloadedMemo& memo : download.memos) {
    const int64_t key = ContentKey(memo.category, memo.title, memo.body);
    find.Reset();
    find.Bind(1, key).Bind(2, memo.category).BindBytes(3, memo.title).BindBytes(4, memo.body);
    int64_t id = 0;
    bool ok = false;
    const auto twice = added.find({memo.category, memo.title, memo.body});
    if (twice != added.end()) {
      id = twice->second;  // the organizer holds the same memo twice
      ok = true;
    } else if (const int found = find.Step(); found != SQLITE_ROW && found != SQLITE_DONE) {
      // Taken for a new memo, it would be archived twice; and a failed step may have ended
      // the transaction, so nothing after it may run.
      return Fail("a memo cannot be archived");
    } else if (found == SQLITE_ROW) {
      id = find.Int(0);
      seenAgain.Reset();
      seenAgain.Bind(1, id).Bind(2, now).Bind(3, memo.recordId).BindBytes(4, memo.categoryName);
      seenAgain.BindText(5, OrganizerTextToUtf8(memo.categoryName));
      ok = seenAgain.Step() == SQLITE_DONE;
    } else {
      add.Reset();
      add.Bind(1, key).Bind(2, memo.category).BindBytes(3, memo.title).BindBytes(4, memo.body);
      add.BindBytes(5, memo.categoryName).Bind(6, memo.recordId).Bind(7, now);
      add.BindText(8, OrganizerTextToUtf8(memo.title));
      add.BindText(9, OrganizerTextToUtf8(memo.body));
      add.BindText(10, OrganizerTextToUtf8(memo.categoryName));
      const Result<int64_t> freeId = FreeId(nextId);
      if (!freeId) {
        return freeId.Error();
      }
      id = freeId.Value();
      nextId = id == nextId ? nextId + 1 : nextId;
      add.Bind(11, id);
      ok = add.Step() == SQLITE_DONE;
      added.emplace(
          std::make_tuple(memo.category, std::string_view(memo.title), std::string_view(memo.body)),
          id);
      ++summary.added;
    }
    seen.Reset();
    seen.Bind(1, id);
    if (!ok || seen.Step() != SQLITE_DONE) {
      return Fail("a memo cannot be archived");
    }
    ++summary.archived;
  }
  // A statement left on a row keeps a read open past the commit, and with it the file's
  // checkpoint: the log would then grow with every download.
  find.Reset();
  if (summary.added > 0 &&
      (!Exec(db_, "INSERT INTO memo SELECT * FROM temp.incoming ORDER BY id") ||
       !Exec(db_, "DELETE FROM temp.incoming"))) {
    return Fail("new memos cannot be archived");
  }
  if (download.complete) {
    Statement gone(*statements_,
                   "UPDATE memo SET on_organizer = 0, gone_since = ?1 WHERE on_organizer = 1 AND "
                   "id NOT IN (SELECT id FROM temp.seen)");
    gone.Bind(1, now);
    if (gone.Step() != SQLITE_DONE) {
      return Fail("gone memos cannot be marked");
    }
    summary.gone = sqlite3_changes(db_);
    if (const Status listed = KeepListing(); !listed) {
      return listed.Error();
    }
  }
  // The log is copied into the file when the index catches up, not while a Refresh waits.
  sqlite3_wal_autocheckpoint(db_, 0);
  const bool committed = transaction.Commit();
  sqlite3_wal_autocheckpoint(db_, AutoCheckpointPages);
  if (!committed) {
    return Fail("the archive cannot be written");
  }
  return summary;
}

Status MemoArchive::CatchUpIndex() {
  WriteTransaction transaction(*statements_);
  if (!transaction.Begun()) {
    return Fail("the archive is busy");
  }
  // One statement: the index flushes once, at its end. Under the write lock the queue is what
  // it is: another process cannot index a memo twice.
  if (!Exec(db_,
            "INSERT INTO memo_words(rowid, title_text, body_text) SELECT m.id, m.title_text, "
            "m.body_text FROM memo_unindexed u JOIN memo m ON m.id = u.id ORDER BY u.id") ||
      !Exec(db_, "DELETE FROM memo_unindexed")) {
    return Fail("the index of words cannot be brought up to date");
  }
  if (!transaction.Commit()) {
    return Fail("the archive cannot be written");
  }
  return {};
}

Status MemoArchive::KeepListing() {
  if (!Exec(db_, "DELETE FROM memo_listed") ||
      !Exec(db_, "INSERT INTO memo_listed(id) SELECT id FROM temp.seen")) {
    return Fail("the listing cannot be kept");
  }
  return {};
}

Status MemoArchive::Remove(const std::vector<int64_t>& ids) {
  WriteTransaction transaction(*statements_);
  Statement remove(*statements_, "DELETE FROM memo WHERE id = ?1");
  if (!transaction.Begun() || !remove.Ok()) {
    return Fail("the archive cannot be written");
  }
  for (const int64_t id : ids) {
    remove.Reset();
    remove.Bind(1, id);
    if (remove.Step() != SQLITE_DONE) {
      return Fail("a memo cannot be removed");
    }
  }
  if (!transaction.Commit()) {
    return Fail("the archive cannot be written");
  }
  return {};
}

Result<MergeSummary> MemoArchive::Merge(const std::vector<ArchivedMemo>& memos) {
  std::size_t at = 0;
  return MergeFrom([&memos, &at](ArchivedMemo& memo) -> Result<bool> {
    if (at == memos.size()) {
      return false;
    }
    memo = memos[at++];
    return true;
  });
}

Result<MergeSummary> MemoArchive::MergeFrom(const MemoSource& next) {
  WriteTransaction transaction(*statements_);
  Statement idTaken(*statements_, "SELECT 1 FROM memo WHERE id = ?1");
  Statement add(*statements_,
                std::string("INSERT INTO memo(") + MemoWriteColumns +
                    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  // The later sighting's record ID, name and presence win; the first sighting is the earlier.
  // A copy that is neither earlier nor later changes nothing, and is not counted as merged.
  Statement merge(*statements_,
                  "UPDATE memo SET first_seen = min(first_seen, ?2), "
                  "record_id = iif(?3 > last_seen, ?4, record_id), "
                  "category_name = iif(?3 > last_seen, ?5, category_name), "
                  "category_text = iif(?3 > last_seen, ?6, category_text), "
                  "on_organizer = iif(?3 > last_seen, ?7, on_organizer), "
                  "gone_since = iif(?3 > last_seen, ?8, gone_since), "
                  "last_seen = max(last_seen, ?3) WHERE id = ?1 AND (?2 < first_seen OR "
                  "?3 > last_seen)");
  if (!transaction.Begun() || !idTaken.Ok() || !add.Ok() || !merge.Ok()) {
    return Fail("the archive cannot be written");
  }
  MergeSummary summary;
  for (;;) {
    ArchivedMemo memo;
    Result<bool> got = next(memo);
    if (!got) {
      return got.Error();
    }
    if (!got.Value()) {
      break;
    }
    if (memo.id < 0 || memo.id > MaxMemoId) {
      return Failure{ErrorKind::Archive, "memo " + std::to_string(memo.id) +
                                             ": the number is outside 1 to " +
                                             std::to_string(MaxMemoId)};
    }
    const Result<std::optional<int64_t>> found = Find(memo.category, memo.title, memo.body);
    if (!found) {
      return Fail("a memo cannot be taken in");  // taken in blind, it could be stored twice
    }
    bool ok = false;
    if (const std::optional<int64_t>& id = found.Value()) {
      merge.Reset();
      merge.Bind(1, *id).Bind(2, memo.firstSeen).Bind(3, memo.lastSeen).Bind(4, memo.recordId);
      merge.BindBytes(5, memo.categoryName).BindText(6, OrganizerTextToUtf8(memo.categoryName));
      merge.Bind(7, memo.onOrganizer ? 1 : 0);
      memo.goneSince ? merge.Bind(8, *memo.goneSince) : merge.BindNull(8);
      ok = merge.Step() == SQLITE_DONE;
      ++(sqlite3_changes(db_) > 0 ? summary.merged : summary.unchanged);
    } else {
      idTaken.Reset();
      idTaken.Bind(1, memo.id);
      const int taken = idTaken.Step();
      if (taken != SQLITE_ROW && taken != SQLITE_DONE) {
        return Fail("a memo cannot be taken in");
      }
      Result<int64_t> newId = memo.id;
      if (memo.id == 0 || taken == SQLITE_ROW) {
        newId = NextId();
        if (!newId) {
          return newId.Error();
        }
      }
      add.Reset();
      add.Bind(1, newId.Value());
      add.Bind(2, ContentKey(memo.category, memo.title, memo.body)).Bind(3, memo.category);
      add.BindBytes(4, memo.title).BindBytes(5, memo.body).BindBytes(6, memo.categoryName);
      add.Bind(7, memo.recordId).Bind(8, memo.firstSeen).Bind(9, memo.lastSeen);
      add.Bind(10, memo.onOrganizer ? 1 : 0);
      memo.goneSince ? add.Bind(11, *memo.goneSince) : add.BindNull(11);
      add.BindText(12, OrganizerTextToUtf8(memo.title));
      add.BindText(13, OrganizerTextToUtf8(memo.body));
      add.BindText(14, OrganizerTextToUtf8(memo.categoryName));
      ok = add.Step() == SQLITE_DONE;
      ++summary.added;
    }
    if (!ok) {
      return Fail("a memo cannot be taken in");
    }
  }
  idTaken.Reset();
  if (!transaction.Commit()) {
    return Fail("the archive cannot be written");
  }
  return summary;
}

}  // namespace orlisk
