// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "archive/MemoArchive.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <system_error>
#include <tuple>

#include "base/Cp1252.h"
#include "base/Utf8.h"

namespace orlisk {
namespace {

// All that SQLite may take of the program's memory. A search within its bounds takes some
// 10 MB on 100,000 memos, a download a little more than its 8 MB of words gathered; past this,
// the call that asks fails ("out of memory") instead of the program.
constexpr sqlite3_int64 HeapLimit = sqlite3_int64{256} << 20;

// Another Orlisk (the window and a command line) may hold the write lock for one unit of work;
// archiving a download is well under a second, so this is a wait for it, not for a stuck one.
constexpr int BusyTimeoutMs = 5000;
// SQLite's own default: the log is copied into the file at the first commit past 4 MB.
constexpr int AutoCheckpointPages = 1000;

// One prepared statement; finalized at scope end.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
      stmt_ = nullptr;
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  [[nodiscard]] bool Ok() const { return stmt_ != nullptr; }
  Statement& Bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& BindBytes(int index, std::string_view bytes) {
    sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindText(int index, std::string_view text) {
    sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
  }
  Statement& BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  [[nodiscard]] int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  [[nodiscard]] bool IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
  }
  [[nodiscard]] std::string Bytes(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    // Never negative: SQLite counts the bytes it holds.
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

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

// Migrations[v] brings a file of version v to version v + 1; index 0 makes a new file.
constexpr std::array<const char*, MemoArchive::SchemaVersion> Migrations = {
    SchemaVersion1, SchemaVersion2, SchemaVersion3};

// One write transaction: taken at once (BEGIN IMMEDIATE), so two processes queue at the start
// instead of one failing at its first write; rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db), begun_(Exec(db, "BEGIN IMMEDIATE")) {}
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction() {
    if (begun_ && !committed_) {
      Exec(db_, "ROLLBACK");
    }
  }
  [[nodiscard]] bool Begun() const { return begun_; }
  [[nodiscard]] bool Commit() {
    committed_ = begun_ && Exec(db_, "COMMIT");
    return committed_;
  }

 private:
  sqlite3* db_;
  bool begun_;
  bool committed_ = false;
};

// One read transaction: everything read in it sees the file as it was at its first read, whatever
// is committed meanwhile. Nothing is written in it; it ends at scope end.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(db), begun_(Exec(db, "BEGIN")) {}
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  ~ReadTransaction() {
    if (begun_ && !Exec(db_, "COMMIT")) {
      Exec(db_, "ROLLBACK");
    }
  }
  [[nodiscard]] bool Begun() const { return begun_; }

 private:
  sqlite3* db_;
  bool begun_;
};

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

// What a search may ask. The window searches as the user types, and FTS5 reads the whole
// list of memos of every word a term matches: a prefix of one letter matches a good part of
// all words, and each term adds its lists. A word of the index is what the tokenizer cuts: a
// run of letters and digits (any byte past ASCII counts as a letter here, so "a.b" is two).
constexpr std::size_t SearchMaxCharacters = 256;
constexpr int SearchMaxWords = 16;
constexpr std::size_t SearchLeastPrefix = 3;

// The words of the index in text, and the length in characters of the last.
struct IndexWords {
  int count = 0;
  std::size_t lastLength = 0;
};
IndexWords IndexWordsOf(std::string_view text) {
  IndexWords words;
  bool inWord = false;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    const bool letter = byte >= 0x80 || (byte >= '0' && byte <= '9') ||
                        (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    if (letter && !inWord) {
      ++words.count;
      words.lastLength = 0;
    }
    if (letter && (byte & 0xC0) != 0x80) {
      ++words.lastLength;  // a character starts here
    }
    inWord = letter;
  }
  return words;
}

// The user's words as an FTS5 expression that cannot fail to parse: every word and phrase is
// quoted (so AND, NEAR, -, : and ^ are only words), a trailing * stays a prefix mark, and an
// unclosed quote runs to the end. Empty when there is no word; a failure past the bounds above.
Result<std::string> SearchExpression(std::string_view query) {
  const auto characters = static_cast<std::size_t>(std::count_if(
      query.begin(), query.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
  if (characters > SearchMaxCharacters) {
    return Failure{ErrorKind::Usage, "the search is longer than " +
                                         std::to_string(SearchMaxCharacters) + " characters"};
  }
  std::string expression;
  int words = 0;
  std::string shortPrefix;
  auto emit = [&](std::string_view text, bool prefix) {
    if (text.empty()) {
      return;
    }
    const IndexWords indexWords = IndexWordsOf(text);
    words += indexWords.count;
    if (prefix && indexWords.count > 0 && indexWords.lastLength < SearchLeastPrefix &&
        shortPrefix.empty()) {
      shortPrefix = std::string(text) + "*";
    }
    if (!expression.empty()) {
      expression += ' ';
    }
    expression += '"';
    for (const char c : text) {
      expression += c;
      if (c == '"') {
        expression += '"';
      }
    }
    expression += '"';
    if (prefix) {
      expression += '*';
    }
  };
  // Control bytes part words as the tokenizer does; a NUL passed on would end the expression.
  auto isBlank = [](char c) { return c == ' ' || static_cast<uint8_t>(c) < 0x20 || c == 0x7F; };
  std::size_t i = 0;
  while (i < query.size()) {
    if (isBlank(query[i])) {
      ++i;
    } else if (query[i] == '"') {
      const std::size_t close = query.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? query.size() : close;
      std::size_t next = end == query.size() ? end : end + 1;
      const bool prefix = next < query.size() && query[next] == '*';
      while (next < query.size() && query[next] == '*') {
        ++next;
      }
      emit(query.substr(i + 1, end - i - 1), prefix);
      i = next;
    } else {
      std::size_t end = i;
      while (end < query.size() && !isBlank(query[end]) && query[end] != '"') {
        ++end;
      }
      std::string_view word = query.substr(i, end - i);
      const bool prefix = word.ends_with('*');
      while (word.ends_with('*')) {
        word.remove_suffix(1);
      }
      emit(word, prefix);
      i = end;
    }
  }
  if (words > SearchMaxWords) {
    return Failure{ErrorKind::Usage,
                   "the search has more than " + std::to_string(SearchMaxWords) + " words"};
  }
  if (!shortPrefix.empty()) {
    return Failure{ErrorKind::Usage, "a word ending in * needs at least " +
                                         std::to_string(SearchLeastPrefix) +
                                         " letters before it (" + shortPrefix + ")"};
  }
  return expression;
}

// A search's work, counted in the steps of SQLite's programs: past the bound, the search stops
// where it is. The broadest search within the bounds above takes under a million steps on
// 100,000 memos (65 ms); the bound is twenty times that, about a second and a half.
class SearchBudget {
 public:
  explicit SearchBudget(sqlite3* db) : db_(db) {
    sqlite3_progress_handler(db_, StepsPerTick, &Tick, this);
  }
  SearchBudget(const SearchBudget&) = delete;
  SearchBudget& operator=(const SearchBudget&) = delete;
  ~SearchBudget() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
  [[nodiscard]] bool Spent() const { return ticks_ > Ticks; }

  static constexpr int StepsPerTick = 1000;
  static constexpr int64_t Ticks = 20000;

 private:
  static int Tick(void* self) {
    auto* budget = static_cast<SearchBudget*>(self);
    return ++budget->ticks_ > Ticks ? 1 : 0;
  }
  sqlite3* db_;
  int64_t ticks_ = 0;
};

constexpr const char* MemoColumns =
    "m.id, m.category, m.title, m.category_name, m.record_id, m.first_seen, m.last_seen, "
    "m.on_organizer, m.gone_since";

ArchivedMemo ReadMemo(const Statement& row, bool withBody) {
  ArchivedMemo memo;
  memo.id = row.Int(0);
  memo.category = static_cast<uint8_t>(row.Int(1));
  memo.title = row.Bytes(2);
  memo.categoryName = row.Bytes(3);
  memo.recordId = static_cast<int32_t>(row.Int(4));
  memo.firstSeen = row.Int(5);
  memo.lastSeen = row.Int(6);
  memo.onOrganizer = row.Int(7) != 0;
  if (!row.IsNull(8)) {
    memo.goneSince = row.Int(8);
  }
  if (withBody) {
    memo.body = row.Bytes(9);
  }
  return memo;
}

struct Order {
  const char* column;
  const char* index;  // the index that lists memos in this order
};

Order OrderOf(ArchiveOrder order) {
  switch (order) {
    case ArchiveOrder::Title:
      return {"m.title_text COLLATE NOCASE", "memo_title"};
    case ArchiveOrder::Category:
      return {"m.category_text COLLATE NOCASE", "memo_category"};
    case ArchiveOrder::OnOrganizer:
      return {"m.on_organizer", "memo_present"};
    case ArchiveOrder::LastSeen:
      break;
  }
  return {"m.last_seen", "memo_last_seen"};
}

std::string OrderClause(const ArchiveQuery& query) {
  const char* direction = query.descending ? " DESC" : " ASC";
  return std::string(" ORDER BY ") + OrderOf(query.order).column + direction + ", m.id" + direction;
}

// Beyond this many matches a listing walks the order's index and keeps the matching memos
// (it stops after one page); below it, it reads the matching memos and sorts them. Reading
// tens of thousands of memos one by one to sort them is what makes a common word slow.
constexpr int64_t WalkIndexFrom = 2000;

// Memos a walk reads at a time: the whole memos of one page are what it holds.
constexpr int64_t WalkPage = 500;

constexpr const char* MatchClause =
    " WHERE m.id IN (SELECT rowid FROM memo_words WHERE memo_words MATCH ?1)";

// The lowest number no memo has, in memo and among a download's new memos on their way; past
// the highest (MaxMemoId) only when a file was given it. id + 1 of the largest integer turns
// into a real number, which the bound leaves out.
constexpr const char* LowestFreeId =
    "SELECT min(free) FROM (SELECT 1 AS free UNION ALL SELECT id + 1 FROM main.memo UNION ALL "
    "SELECT id + 1 FROM temp.incoming) WHERE free <= ?1 AND free NOT IN (SELECT id FROM "
    "main.memo) AND free NOT IN (SELECT id FROM temp.incoming)";

std::string FileProblem(const std::filesystem::path& path, std::string_view why) {
  return path.string() + ": " + std::string(why);
}

}  // namespace

std::string OrganizerTextToUtf8(std::string_view bytes) {
  return ToUtf8(DecodeCp1252(bytes));
}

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

MemoArchive::MemoArchive(sqlite3* db) : db_(db) {}

MemoArchive::~MemoArchive() {
  sqlite3_close_v2(db_);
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
    return Failure{ErrorKind::Archive, FileProblem(path, prepared.Reason())};
  }
  return archive;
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
  {
    // quick_check: every page and record, without cross-checking each index against its
    // table, which would make every start read the whole file twice.
    Statement check(db_, "PRAGMA quick_check");
    if (!check.Ok() || check.Step() != SQLITE_ROW) {
      return Failure{ErrorKind::Archive, std::string("cannot be checked: ") + sqlite3_errmsg(db_)};
    }
    const std::string result = check.Bytes(0);
    if (result != "ok") {
      return Failure{ErrorKind::Archive, "is damaged: " + result};
    }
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
    WriteTransaction transaction(db_);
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
  Statement read(db_,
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

Result<int64_t> MemoArchive::NextId() {
  Statement last(db_, "SELECT coalesce(max(id), 0) FROM memo");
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
  Statement free(db_, LowestFreeId);
  free.Bind(1, MaxMemoId);
  if (free.Step() != SQLITE_ROW) {
    return Fail("the archive cannot be read");
  }
  if (free.IsNull(0)) {
    return Failure{ErrorKind::Archive, "no memo number is free"};
  }
  return free.Int(0);
}

Failure MemoArchive::Fail(std::string_view what) const {
  return {ErrorKind::Archive, std::string(what) + ": " + sqlite3_errmsg(db_)};
}

Result<std::optional<int64_t>> MemoArchive::Find(uint8_t category, std::string_view title,
                                                 std::string_view body) {
  Statement find(db_,
                 "SELECT id FROM memo WHERE content_key = ?1 AND category = ?2 AND title = ?3 "
                 "AND body = ?4");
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
  WriteTransaction transaction(db_);
  if (!transaction.Begun()) {
    return Fail("the archive is busy");
  }
  Statement find(db_,
                 "SELECT id FROM memo WHERE content_key = ?1 AND category = ?2 AND title = ?3 "
                 "AND body = ?4");
  Statement seenAgain(db_,
                      "UPDATE memo SET last_seen = ?2, record_id = ?3, category_name = ?4, "
                      "category_text = ?5, on_organizer = 1, gone_since = NULL WHERE id = ?1");
  // New memos wait in a table of their own and go into memo with one statement.
  Statement add(db_,
                "INSERT INTO temp.incoming(id, content_key, category, title, body, category_name, "
                "record_id, first_seen, last_seen, on_organizer, gone_since, title_text, "
                "body_text, category_text) VALUES (?11, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, 1, NULL, "
                "?8, ?9, ?10)");
  Statement seen(db_, "INSERT OR IGNORE INTO temp.seen(id) VALUES (?1)");
  Statement lastId(db_, "SELECT coalesce(max(id), 0) FROM memo");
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
    Statement gone(db_,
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

Status MemoArchive::CheckSearch(std::string_view query) {
  if (const Result<std::string> expression = SearchExpression(query); !expression) {
    return expression.Error();
  }
  return {};
}

Result<std::vector<ArchivedMemo>> MemoArchive::List(const ArchiveQuery& query, int64_t offset,
                                                    int64_t limit) {
  const Result<std::string> searched = SearchExpression(query.query);
  if (!searched) {
    return searched.Error();
  }
  const std::string& expression = searched.Value();
  std::optional<SearchBudget> budget;
  if (!expression.empty()) {
    if (Status indexed = IndexBeforeSearch(); !indexed) {
      return indexed.Error();
    }
    budget.emplace(db_);
    const Result<const std::vector<int64_t>*> ids = MatchingIds(expression);
    if (!ids) {
      return Failure{ErrorKind::Archive,
                     budget->Spent() ? std::string(SearchTooBroad) : ids.Reason()};
    }
    if (static_cast<int64_t>(ids.Value()->size()) >= WalkIndexFrom) {
      Result<std::vector<ArchivedMemo>> walked = ListByWalk(query, *ids.Value(), offset, limit);
      return walked || !budget->Spent() ? std::move(walked)
                                        : Failure{ErrorKind::Archive, std::string(SearchTooBroad)};
    }
  }
  std::string sql = std::string("SELECT ") + MemoColumns + " FROM memo m";
  if (!expression.empty()) {
    sql += MatchClause;
  }
  sql += OrderClause(query) + " LIMIT ?2 OFFSET ?3";
  Statement list(db_, sql);
  if (!list.Ok()) {
    return Fail("the archive cannot be read");
  }
  if (!expression.empty()) {
    list.BindText(1, expression);
  }
  list.Bind(2, limit).Bind(3, offset);
  std::vector<ArchivedMemo> memos;
  int step = SQLITE_ROW;
  while ((step = list.Step()) == SQLITE_ROW) {
    memos.push_back(ReadMemo(list, false));
  }
  if (step != SQLITE_DONE) {
    return budget && budget->Spent() ? Failure{ErrorKind::Archive, std::string(SearchTooBroad)}
                                     : Fail("the search cannot be done");
  }
  return memos;
}

Result<std::vector<ArchivedMemo>> MemoArchive::ListByWalk(const ArchiveQuery& query,
                                                          const std::vector<int64_t>& ids,
                                                          int64_t offset, int64_t limit) {
  // The order's index alone gives the ids in order; the matching ones are kept until the page
  // is full, and only their rows are read.
  std::vector<ArchivedMemo> memos;
  Statement walk(db_, std::string("SELECT m.id FROM memo m INDEXED BY ") +
                          OrderOf(query.order).index + OrderClause(query));
  Statement read(db_, std::string("SELECT ") + MemoColumns + " FROM memo m WHERE id = ?1");
  if (!walk.Ok() || !read.Ok()) {
    return Fail("the archive cannot be read");
  }
  int64_t skipped = 0;
  int step = SQLITE_ROW;
  while (static_cast<int64_t>(memos.size()) < limit && (step = walk.Step()) == SQLITE_ROW) {
    const int64_t id = walk.Int(0);
    if (!std::binary_search(ids.begin(), ids.end(), id) || skipped++ < offset) {
      continue;
    }
    read.Reset();
    read.Bind(1, id);
    if (read.Step() != SQLITE_ROW) {
      step = SQLITE_ERROR;
      break;
    }
    memos.push_back(ReadMemo(read, false));
  }
  read.Reset();
  walk.Reset();
  if (step != SQLITE_DONE && step != SQLITE_ROW) {
    return Fail("the search cannot be done");
  }
  return memos;
}

int64_t MemoArchive::Count(const ArchiveQuery& query) {
  const Result<std::string> expression = SearchExpression(query.query);
  if (!expression) {
    return 0;
  }
  if (!expression.Value().empty()) {
    if (!IndexBeforeSearch()) {
      return 0;
    }
    const SearchBudget budget(db_);
    const Result<const std::vector<int64_t>*> ids = MatchingIds(expression.Value());
    return ids ? static_cast<int64_t>(ids.Value()->size()) : 0;
  }
  Statement count(db_, "SELECT count(*) FROM memo");
  return count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}

Result<const std::vector<int64_t>*> MemoArchive::MatchingIds(const std::string& expression) {
  // The window lists a page and counts at each key: a common word's list of memos is read
  // once for both, and kept while the file stays as it was.
  Statement version(db_, "PRAGMA data_version");
  const int64_t dataVersion = version.Step() == SQLITE_ROW ? version.Int(0) : -1;
  version.Reset();
  const int64_t changes = sqlite3_total_changes64(db_);
  if (dataVersion >= 0 && matching_.expression == expression &&
      matching_.dataVersion == dataVersion && matching_.changes == changes) {
    return &matching_.ids;
  }
  matching_ = {expression, dataVersion, changes, {}};
  // The index alone, in the order of its rows, the memos' ids, kept in step by the triggers.
  Statement match(db_, "SELECT rowid FROM memo_words WHERE memo_words MATCH ?1 ORDER BY rowid");
  match.BindText(1, expression);
  int step = SQLITE_ROW;
  while ((step = match.Step()) == SQLITE_ROW) {
    matching_.ids.push_back(match.Int(0));
  }
  match.Reset();
  if (step != SQLITE_DONE) {
    matching_ = {};  // cut short: not the search's matches
    return Fail("the search cannot be done");
  }
  return &matching_.ids;
}

Status MemoArchive::IndexBeforeSearch() {
  Statement pending(db_, "SELECT EXISTS (SELECT 1 FROM memo_unindexed)");
  if (pending.Step() != SQLITE_ROW) {
    return Fail("the archive cannot be read");
  }
  const bool toIndex = pending.Int(0) != 0;
  pending.Reset();
  if (!toIndex) {
    return {};
  }
  return CatchUpIndex();
}

Status MemoArchive::CatchUpIndex() {
  WriteTransaction transaction(db_);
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

Result<std::optional<ArchivedMemo>> MemoArchive::Memo(int64_t id) {
  Statement read(db_, std::string("SELECT ") + MemoColumns + ", m.body FROM memo m WHERE id = ?1");
  read.Bind(1, id);
  const int step = read.Step();
  if (step == SQLITE_ROW) {
    return std::optional<ArchivedMemo>(ReadMemo(read, true));
  }
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return std::optional<ArchivedMemo>();
}

Result<std::vector<ArchivedMemo>> MemoArchive::All() {
  std::vector<ArchivedMemo> memos;
  Statement read(db_, std::string("SELECT ") + MemoColumns + ", m.body FROM memo m ORDER BY id");
  int step = read.Step();
  for (; step == SQLITE_ROW; step = read.Step()) {
    memos.push_back(ReadMemo(read, true));
  }
  // Cut short, the list would pass for the whole archive.
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return memos;
}

Status MemoArchive::Walk(const ArchiveQuery& query, bool withBodies, const MemoVisitor& visit) {
  WalkSql sql;
  const Result<std::string> searched = SearchExpression(query.query);
  if (!searched) {
    return searched.Error();
  }
  sql.expression = searched.Value();
  if (!sql.expression.empty()) {
    if (Status indexed = IndexBeforeSearch(); !indexed) {
      return indexed;
    }
  }
  // Keyset paging: each page starts after the last row of the one before, in the order's own
  // terms, so a page costs the same wherever it lies.
  const Order order = OrderOf(query.order);
  sql.textKey = query.order == ArchiveOrder::Title || query.order == ArchiveOrder::Category;
  const std::string select = std::string("SELECT ") + MemoColumns +
                             (withBodies ? ", m.body, " : ", NULL, ") + order.column +
                             " FROM memo m";
  const std::string match = sql.expression.empty() ? "" : MatchClause;
  const std::string tail = OrderClause(query) + " LIMIT ?4";
  sql.first = select + match + tail;
  // The key alone as well: a range on it is what lets the order's index start at the key.
  const std::string key = order.column;
  sql.next = select + match + (match.empty() ? " WHERE " : " AND ") + key +
             (query.descending ? " <= ?2 AND (" : " >= ?2 AND (") + key + ", m.id) " +
             (query.descending ? "<" : ">") + " (?2, ?3)" + tail;
  return WalkPages(sql, withBodies, nullptr, visit);
}

Status MemoArchive::WalkAll(const std::function<bool(int64_t count)>& counted,
                            const MemoVisitor& visit) {
  WalkSql sql;
  const std::string select = std::string("SELECT ") + MemoColumns + ", m.body, m.id FROM memo m";
  sql.count = "SELECT count(*) FROM memo";
  sql.first = select + " ORDER BY m.id LIMIT ?4";
  sql.next = select + " WHERE m.id > ?3 ORDER BY m.id LIMIT ?4";
  return WalkPages(sql, true, counted, visit);
}

Status MemoArchive::WalkPages(const WalkSql& sql, bool withBodies,
                              const std::function<bool(int64_t count)>& counted,
                              const MemoVisitor& visit) {
  const ReadTransaction reading(db_);
  if (!reading.Begun()) {
    return Fail("the archive cannot be read");
  }
  if (!sql.count.empty()) {
    Statement count(db_, sql.count);
    if (count.Step() != SQLITE_ROW) {
      return Fail("the archive cannot be read");
    }
    const int64_t memos = count.Int(0);
    count.Reset();
    if (counted && !counted(memos)) {
      return {};
    }
  }
  Statement first(db_, sql.first);
  Statement next(db_, sql.next);
  if (!first.Ok() || !next.Ok()) {
    return Fail("the archive cannot be read");
  }
  Statement* page = &first;
  if (!sql.expression.empty()) {
    page->BindText(1, sql.expression);
  }
  page->Bind(4, WalkPage);
  // Each page starts past the last row of the one before: the walk ends after the archive's
  // rows, one page at a time.
  for (;;) {
    // A search's work is bounded page by page, as one List is.
    std::optional<SearchBudget> budget;
    if (!sql.expression.empty()) {
      budget.emplace(db_);
    }
    int64_t rows = 0;
    int64_t lastId = 0;
    int64_t lastNumber = 0;
    std::string lastText;
    int step = SQLITE_ROW;
    while ((step = page->Step()) == SQLITE_ROW) {
      ++rows;
      const ArchivedMemo memo = ReadMemo(*page, withBodies);
      lastId = memo.id;
      if (sql.textKey) {
        lastText = page->Bytes(10);
      } else {
        lastNumber = page->Int(10);
      }
      if (!visit(memo)) {
        page->Reset();
        return {};
      }
    }
    if (step != SQLITE_DONE) {
      Failure failure = budget && budget->Spent()
                            ? Failure{ErrorKind::Archive, std::string(SearchTooBroad)}
                            : Fail(sql.expression.empty() ? "the archive cannot be read"
                                                          : "the search cannot be done");
      page->Reset();
      return failure;
    }
    page->Reset();
    if (rows < WalkPage) {
      return {};
    }
    page = &next;
    if (!sql.expression.empty()) {
      page->BindText(1, sql.expression);
    }
    sql.textKey ? page->BindText(2, lastText) : page->Bind(2, lastNumber);
    page->Bind(3, lastId).Bind(4, WalkPage);
  }
}

Status MemoArchive::KeepListing() {
  if (!Exec(db_, "DELETE FROM memo_listed") ||
      !Exec(db_, "INSERT INTO memo_listed(id) SELECT id FROM temp.seen")) {
    return Fail("the listing cannot be kept");
  }
  return {};
}

Result<std::vector<int64_t>> MemoArchive::IdsListedLast() {
  std::vector<int64_t> ids;
  Statement read(db_, "SELECT id FROM memo_listed ORDER BY id");
  int step = read.Step();
  for (; step == SQLITE_ROW; step = read.Step()) {
    ids.push_back(read.Int(0));
  }
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return ids;
}

Result<std::vector<int64_t>> MemoArchive::IdsNotOnOrganizer() {
  std::vector<int64_t> ids;
  Statement read(db_, "SELECT id FROM memo WHERE on_organizer = 0 ORDER BY id");
  int step = read.Step();
  for (; step == SQLITE_ROW; step = read.Step()) {
    ids.push_back(read.Int(0));
  }
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return ids;
}

Status MemoArchive::Remove(const std::vector<int64_t>& ids) {
  WriteTransaction transaction(db_);
  Statement remove(db_, "DELETE FROM memo WHERE id = ?1");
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
  WriteTransaction transaction(db_);
  Statement idTaken(db_, "SELECT 1 FROM memo WHERE id = ?1");
  Statement add(db_,
                "INSERT INTO memo(id, content_key, category, title, body, category_name, "
                "record_id, first_seen, last_seen, on_organizer, gone_since, title_text, "
                "body_text, category_text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                "?12, ?13, ?14)");
  // The later sighting's record ID, name and presence win; the first sighting is the earlier.
  // A copy that is neither earlier nor later changes nothing, and is not counted as merged.
  Statement merge(db_,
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
