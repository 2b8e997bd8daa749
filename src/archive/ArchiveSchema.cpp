// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The archive's file: opening it, its schema and the migrations that bring an older one up to
// date, and the check of its pages.

#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <system_error>

#include "archive/ArchiveSql.h"
#include "archive/MemoArchive.h"

namespace orlisk {
namespace {

// All that SQLite may take of the program's memory. A search within its bounds takes some
// 10 MB on 100,000 memos, a download a little more than its 8 MB of words gathered; past this,
// the call that asks fails ("out of memory") instead of the program.
constexpr sqlite3_int64 HeapLimit = sqlite3_int64{256} << 20;

// Another Orlisk (the window and a command line) may hold the write lock for one unit of work;
// archiving a download is well under a second, so this is a wait for it, not for a stuck one.
constexpr int BusyTimeoutMs = 5000;

// The first version: the memos, their words for search kept in step by triggers, and the
// indexes the listings sort by. The bodies come last in a row: a listing, which reads the
// columns before them, never reads the pages a long body spills into. Content never changes in
// place (a changed memo is a new row), so the words follow inserts and deletes only.
constexpr const char* SchemaVersion1 = R"sql(
CREATE TABLE memo(
  id INTEGER PRIMARY KEY,
  content_key INTEGER NOT NULL,
  category INTEGER NOT NULL,
  record_id INTEGER NOT NULL,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  on_organizer INTEGER NOT NULL,
  gone_since INTEGER,
  category_name BLOB NOT NULL,
  category_text TEXT NOT NULL,
  title BLOB NOT NULL,
  title_text TEXT NOT NULL,
  body BLOB NOT NULL,
  body_text TEXT NOT NULL
);
CREATE INDEX memo_content ON memo(content_key);
CREATE INDEX memo_last_seen ON memo(last_seen);
CREATE INDEX memo_title ON memo(title_text COLLATE NOCASE);
CREATE INDEX memo_category ON memo(category_text COLLATE NOCASE);
CREATE INDEX memo_present ON memo(on_organizer);
CREATE VIRTUAL TABLE memo_words USING fts5(
  title_text, body_text, content='memo', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2'
);
-- A Refresh brings up to 256 memos of 3.5 KB: the words of one download are gathered in memory
-- and written once, instead of being flushed and merged every megabyte.
INSERT INTO memo_words(memo_words, rank) VALUES ('hashsize', 8388608);
CREATE TRIGGER memo_words_insert AFTER INSERT ON memo BEGIN
  INSERT INTO memo_words(rowid, title_text, body_text)
    VALUES (new.id, new.title_text, new.body_text);
END;
CREATE TRIGGER memo_words_delete AFTER DELETE ON memo BEGIN
  INSERT INTO memo_words(memo_words, rowid, title_text, body_text)
    VALUES ('delete', old.id, old.title_text, old.body_text);
END;
CREATE TRIGGER memo_words_update AFTER UPDATE OF title_text, body_text ON memo BEGIN
  INSERT INTO memo_words(memo_words, rowid, title_text, body_text)
    VALUES ('delete', old.id, old.title_text, old.body_text);
  INSERT INTO memo_words(rowid, title_text, body_text)
    VALUES (new.id, new.title_text, new.body_text);
END;
)sql";

// The second version: new memos are indexed after the transaction that archives them. Their
// ids wait in memo_unindexed until CatchUpIndex; a search catches up first, so it never misses
// one. Indexing 256 memos into a large index costs a quarter of a second, most of it merging.
// The index's 'delete' is only for a row it holds: a queued memo just leaves the queue.
constexpr const char* SchemaVersion2 = R"sql(
CREATE TABLE memo_unindexed(id INTEGER PRIMARY KEY);
DROP TRIGGER memo_words_insert;
DROP TRIGGER memo_words_delete;
DROP TRIGGER memo_words_update;
CREATE TRIGGER memo_words_insert AFTER INSERT ON memo BEGIN
  INSERT OR IGNORE INTO memo_unindexed(id) VALUES (new.id);
END;
CREATE TRIGGER memo_words_delete AFTER DELETE ON memo BEGIN
  INSERT INTO memo_words(memo_words, rowid, title_text, body_text)
    SELECT 'delete', old.id, old.title_text, old.body_text
    WHERE NOT EXISTS (SELECT 1 FROM memo_unindexed WHERE id = old.id);
  DELETE FROM memo_unindexed WHERE id = old.id;
END;
CREATE TRIGGER memo_words_update AFTER UPDATE OF title_text, body_text ON memo BEGIN
  INSERT INTO memo_words(memo_words, rowid, title_text, body_text)
    SELECT 'delete', old.id, old.title_text, old.body_text
    WHERE NOT EXISTS (SELECT 1 FROM memo_unindexed WHERE id = old.id);
  INSERT OR IGNORE INTO memo_unindexed(id) VALUES (new.id);
END;
)sql";

// The third version: the memos present at the last complete listing, what a restore of all
// puts back. on_organizer also counts memos seen since by an incomplete one, and restores its
// old versions with its new ones. A file of before starts from the memos on the organizer.
constexpr const char* SchemaVersion3 = R"sql(
CREATE TABLE memo_listed(id INTEGER PRIMARY KEY);
INSERT INTO memo_listed(id) SELECT id FROM memo WHERE on_organizer = 1;
CREATE TRIGGER memo_listed_delete AFTER DELETE ON memo BEGIN
  DELETE FROM memo_listed WHERE id = old.id;
END;
)sql";

// The fourth version: what the archive keeps of synced folders (archive/SyncRecords.h). A
// folder is known by its marker's token; stored counts up at each store, so the folder last
// synced at a path is the one of the highest. A pairing's record IDs are a text "1,2,3", its
// parts in order; position keeps the order of pairings and of pending deletes. File versions
// belong to no folder: forgetting one leaves them, as nothing else ever deletes them.
constexpr const char* SchemaVersion4 = R"sql(
CREATE TABLE sync_folders(
  token TEXT PRIMARY KEY,
  path TEXT NOT NULL,
  stored INTEGER NOT NULL
);
CREATE INDEX sync_folders_path ON sync_folders(path, stored);
CREATE TABLE sync_pairings(
  token TEXT NOT NULL,
  position INTEGER NOT NULL,
  record_ids TEXT NOT NULL,
  category INTEGER NOT NULL,
  title TEXT NOT NULL,
  organizer_hash TEXT NOT NULL,
  path TEXT NOT NULL,
  file_hash TEXT NOT NULL,
  conflict_copy TEXT NOT NULL,
  PRIMARY KEY(token, position)
);
CREATE TABLE sync_pending_deletes(
  token TEXT NOT NULL,
  position INTEGER NOT NULL,
  record_id INTEGER NOT NULL,
  title TEXT NOT NULL,
  PRIMARY KEY(token, position)
);
CREATE TABLE sync_file_stamps(
  token TEXT NOT NULL,
  path TEXT NOT NULL,
  size INTEGER NOT NULL,
  modified_ns INTEGER NOT NULL,
  changed_ns INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  hash TEXT NOT NULL,
  PRIMARY KEY(token, path)
);
CREATE TABLE sync_file_versions(
  hash TEXT PRIMARY KEY,
  bytes BLOB NOT NULL,
  path TEXT NOT NULL,
  first_seen INTEGER NOT NULL
);
)sql";

// Migrations[v] brings a file of version v to version v + 1; index 0 makes a new file.
constexpr std::array<const char*, MemoArchive::SchemaVersion> Migrations = {
    SchemaVersion1, SchemaVersion2, SchemaVersion3, SchemaVersion4};

std::string FileProblem(const std::filesystem::path& path, std::string_view why) {
  return path.string() + ": " + std::string(why);
}

// Runs a check pragma: its rows are "ok" or what it found, joined.
Status CheckPages(StatementCache& statements, const char* pragma) {
  Statement check(statements, pragma);
  std::string found;
  int step = SQLITE_ROW;
  while ((step = check.Step()) == SQLITE_ROW) {
    const std::string row = check.Bytes(0);
    if (row != "ok") {
      found += (found.empty() ? "" : "; ") + row;
    }
  }
  if (step != SQLITE_DONE) {
    // A check that cannot go on past what it reads has found damage all the same.
    const bool damaged = (step & 0xFF) == SQLITE_CORRUPT || (step & 0xFF) == SQLITE_NOTADB;
    return Failure{ErrorKind::Archive,
                   std::string(damaged ? "is damaged: " : "cannot be checked: ") +
                       sqlite3_errmsg(statements.Db())};
  }
  if (!found.empty()) {
    return Failure{ErrorKind::Archive, "is damaged: " + found};
  }
  return {};
}

}  // namespace

std::filesystem::path MemoArchive::DefaultPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (dataHome != nullptr && dataHome[0] == '/') {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : ".") / ".local" / "share";
  }
  return base / "Orlisk" / "archive.sqlite";
}

Result<std::unique_ptr<MemoArchive>> MemoArchive::Open(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) {
    return Failure{ErrorKind::Archive, FileProblem(path.parent_path(), error.message())};
  }
  sqlite3* db = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<MemoArchive> archive(new MemoArchive(db));
  if (opened != SQLITE_OK) {
    return Failure{ErrorKind::Archive,
                   FileProblem(path, db != nullptr ? sqlite3_errmsg(db) : "cannot be opened")};
  }
  if (sqlite3_db_readonly(db, "main") == 1) {
    return Failure{ErrorKind::Archive, FileProblem(path, "cannot be written")};
  }
  if (const Status prepared = archive->Prepare(); !prepared) {
    // The open stopped at something the file holds: a check of its pages says more, when it
    // finds what the failure itself does not say.
    const Status checked = CheckPages(*archive->statements_, "PRAGMA quick_check(10)");
    std::string why = prepared.Reason();
    if (!checked && why.find(checked.Reason()) == std::string::npos &&
        checked.Reason().find(why) == std::string::npos) {
      why += " (" + checked.Reason() + ")";
    }
    return Failure{ErrorKind::Archive, FileProblem(path, why)};
  }
  return archive;
}

Status MemoArchive::Check() {
  return CheckPages(*statements_, "PRAGMA integrity_check(100)");
}

std::unique_ptr<MemoArchive> MemoArchive::OpenInMemory() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<MemoArchive> archive(new MemoArchive(db));
  return archive->Prepare() ? std::move(archive) : nullptr;
}

Status MemoArchive::Prepare() {
  if (sqlite3_hard_heap_limit64(-1) == 0) {
    sqlite3_hard_heap_limit64(HeapLimit);  // unless the program set one of its own
  }
  // Before anything reads the file: another Orlisk may be creating it this moment.
  sqlite3_busy_timeout(db_, BusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  // The first read finds out whether this is a database at all.
  Result<FileState> state = ReadFileState();
  if (!state) {
    return state.Error();
  }
  if (const Status usable = Usable(state.Value()); !usable) {
    return usable;
  }
  // NORMAL under WAL: a commit survives the program's end at any moment; only a power loss may
  // lose the last commits, never the file.
  if (!SetJournal() || !Exec(db_, "PRAGMA synchronous=NORMAL")) {
    return Failure{ErrorKind::Archive, sqlite3_errmsg(db_)};
  }
  if (state.Value().version < SchemaVersion) {
    // The whole creation or migration is one transaction: cut short, it leaves the file as it
    // was, never a file with some of the tables (which would pass for someone else's).
    WriteTransaction transaction(*statements_);
    if (!transaction.Begun()) {
      return Failure{ErrorKind::Archive, std::string("cannot be written: ") + sqlite3_errmsg(db_)};
    }
    // Another process may have made it or brought it up to date while this one waited.
    state = ReadFileState();
    if (!state) {
      return state.Error();
    }
    if (const Status usable = Usable(state.Value()); !usable) {
      return usable;
    }
    for (auto v = static_cast<int>(state.Value().version); v < SchemaVersion; ++v) {
      if (!Exec(db_, Migrations[static_cast<std::size_t>(v)])) {
        return Failure{ErrorKind::Archive, "cannot be brought to version " + std::to_string(v + 1) +
                                               ": " + sqlite3_errmsg(db_)};
      }
    }
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(SchemaVersion);
    if (!Exec(db_, setVersion.c_str()) || !transaction.Commit()) {
      return Failure{ErrorKind::Archive, std::string("cannot be written: ") + sqlite3_errmsg(db_)};
    }
  }
  // Of one download: the memos it found, and the new ones on their way into memo.
  if (!Exec(db_, "CREATE TEMP TABLE seen(id INTEGER PRIMARY KEY)") ||
      !Exec(db_, "CREATE TEMP TABLE incoming AS SELECT * FROM main.memo WHERE 0")) {
    return Failure{ErrorKind::Archive, sqlite3_errmsg(db_)};
  }
  return {};
}

Result<MemoArchive::FileState> MemoArchive::ReadFileState() {
  // One statement, so both are read at one moment: read one after the other, another opener's
  // creation in between would make a new file look like a database of something else.
  Statement read(*statements_,
                 "SELECT (SELECT user_version FROM pragma_user_version), "
                 "(SELECT count(*) FROM sqlite_schema)");
  if (!read.Ok() || read.Step() != SQLITE_ROW) {
    return Failure{ErrorKind::Archive, sqlite3_errmsg(db_)};
  }
  return FileState{read.Int(0), read.Int(1)};
}

Status MemoArchive::Usable(const FileState& state) {
  if (state.version > SchemaVersion) {
    return Failure{ErrorKind::Archive, "was written by a newer Orlisk (archive version " +
                                           std::to_string(state.version) +
                                           ", this one knows up to " +
                                           std::to_string(SchemaVersion) + ")"};
  }
  if (state.version < 0) {
    return Failure{ErrorKind::Archive,
                   "is not an Orlisk archive (version " + std::to_string(state.version) + ")"};
  }
  // A file made by something else is left alone. One without a version and without tables
  // (empty, or made by an opener that stopped before its first commit) is a new archive.
  if (state.version == 0 && state.tables != 0) {
    return Failure{ErrorKind::Archive, "is not an Orlisk archive (a database of something else)"};
  }
  return {};
}

bool MemoArchive::SetJournal() {
  // The change to WAL takes the file for itself for a moment. When two openers of a new file
  // make it at once, SQLite answers busy to one rather than wait (waiting could deadlock):
  // that one tries again, within the busy time-out.
  constexpr int RetryMs = 10;
  for (int waited = 0;; waited += RetryMs) {
    const int result = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if ((result & 0xFF) != SQLITE_BUSY || waited >= BusyTimeoutMs) {
      return result == SQLITE_OK;
    }
    sqlite3_sleep(RetryMs);
  }
}

}  // namespace orlisk
