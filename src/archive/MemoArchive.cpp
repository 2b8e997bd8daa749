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

namespace orlisk {
namespace {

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

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The user's words as an FTS5 expression that cannot fail to parse: every word and phrase is
// quoted (so AND, NEAR, -, : and ^ are only words), a trailing * stays a prefix mark, and an
// unclosed quote runs to the end. Empty when there is no word.
std::string SearchExpression(std::string_view query) {
  std::string expression;
  auto emit = [&expression](std::string_view words, bool prefix) {
    if (words.empty()) {
      return;
    }
    if (!expression.empty()) {
      expression += ' ';
    }
    expression += '"';
    for (const char c : words) {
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
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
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
  return expression;
}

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

constexpr const char* MatchClause =
    " WHERE m.id IN (SELECT rowid FROM memo_words WHERE memo_words MATCH ?1)";

std::string FileProblem(const std::filesystem::path& path, std::string_view why) {
  return path.string() + ": " + std::string(why);
}

}  // namespace

std::string OrganizerTextToUtf8(std::string_view bytes) {
  const std::u16string text = DecodeCp1252(bytes);
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    AppendUtf8(out, c);  // Windows-1252 lies in the basic plane: no surrogates
  }
  return out;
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
    return Failure{FileProblem(path.parent_path(), error.message())};
  }
  sqlite3* db = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<MemoArchive> archive(new MemoArchive(db));
  if (opened != SQLITE_OK) {
    return Failure{FileProblem(path, db != nullptr ? sqlite3_errmsg(db) : "cannot be opened")};
  }
  if (sqlite3_db_readonly(db, "main") == 1) {
    return Failure{FileProblem(path, "cannot be written")};
  }
  if (const Status prepared = archive->Prepare(); !prepared) {
    return Failure{FileProblem(path, prepared.Reason())};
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
  sqlite3_busy_timeout(db_, BusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  // The first read finds out whether this is a database at all.
  int version = 0;
  {
    Statement read(db_, "PRAGMA user_version");
    if (!read.Ok() || read.Step() != SQLITE_ROW) {
      return Failure{sqlite3_errmsg(db_)};
    }
    version = static_cast<int>(read.Int(0));
  }
  {
    // quick_check: every page and record, without cross-checking each index against its
    // table, which would make every start read the whole file twice.
    Statement check(db_, "PRAGMA quick_check");
    if (!check.Ok() || check.Step() != SQLITE_ROW) {
      return Failure{std::string("cannot be checked: ") + sqlite3_errmsg(db_)};
    }
    const std::string result = check.Bytes(0);
    if (result != "ok") {
      return Failure{"is damaged: " + result};
    }
  }
  if (version > SchemaVersion) {
    return Failure{"was written by a newer Orlisk (archive version " + std::to_string(version) +
                   ", this one knows up to " + std::to_string(SchemaVersion) + ")"};
  }
  if (version < 0) {
    return Failure{"is not an Orlisk archive (version " + std::to_string(version) + ")"};
  }
  // A file made by something else is left alone.
  if (version == 0) {
    Statement tables(db_, "SELECT count(*) FROM sqlite_schema");
    if (!tables.Ok() || tables.Step() != SQLITE_ROW || tables.Int(0) != 0) {
      return Failure{"is not an Orlisk archive (a database of something else)"};
    }
  }
  // NORMAL under WAL: a commit survives the program's end at any moment; only a power loss may
  // lose the last commits, never the file.
  if (!Exec(db_, "PRAGMA journal_mode=WAL") || !Exec(db_, "PRAGMA synchronous=NORMAL")) {
    return Failure{sqlite3_errmsg(db_)};
  }
  if (version < SchemaVersion) {
    WriteTransaction transaction(db_);
    // Another process may have brought it up to date while this one waited.
    Statement read(db_, "PRAGMA user_version");
    version = read.Step() == SQLITE_ROW ? static_cast<int>(read.Int(0)) : version;
    read.Reset();
    for (int v = version; v < SchemaVersion; ++v) {
      if (!Exec(db_, Migrations[static_cast<std::size_t>(v)])) {
        return Failure{"cannot be brought to version " + std::to_string(v + 1) + ": " +
                       sqlite3_errmsg(db_)};
      }
    }
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(SchemaVersion);
    if (!transaction.Begun() || !Exec(db_, setVersion.c_str()) || !transaction.Commit()) {
      return Failure{std::string("cannot be written: ") + sqlite3_errmsg(db_)};
    }
  }
  // Of one download: the memos it found, and the new ones on their way into memo.
  if (!Exec(db_, "CREATE TEMP TABLE seen(id INTEGER PRIMARY KEY)") ||
      !Exec(db_, "CREATE TEMP TABLE incoming AS SELECT * FROM main.memo WHERE 0")) {
    return Failure{sqlite3_errmsg(db_)};
  }
  return {};
}

Failure MemoArchive::Fail(std::string_view what) const {
  return {std::string(what) + ": " + sqlite3_errmsg(db_)};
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
  int64_t nextId = lastId.Int(0) + 1;  // the write lock is held: nobody else adds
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
    } else if (find.Step() == SQLITE_ROW) {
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
      id = nextId++;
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
      return Failure{listed.Reason()};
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

Result<std::vector<ArchivedMemo>> MemoArchive::List(const ArchiveQuery& query, int64_t offset,
                                                    int64_t limit) {
  const std::string expression = SearchExpression(query.query);
  if (!expression.empty()) {
    if (Status indexed = IndexBeforeSearch(); !indexed) {
      return Failure{indexed.Reason()};
    }
    const std::vector<int64_t>& ids = MatchingIds(expression);
    if (static_cast<int64_t>(ids.size()) >= WalkIndexFrom) {
      return ListByWalk(query, ids, offset, limit);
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
    return Fail("the search cannot be done");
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
  const std::string expression = SearchExpression(query.query);
  if (!expression.empty()) {
    return IndexBeforeSearch() ? static_cast<int64_t>(MatchingIds(expression).size()) : 0;
  }
  Statement count(db_, "SELECT count(*) FROM memo");
  return count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}

const std::vector<int64_t>& MemoArchive::MatchingIds(const std::string& expression) {
  // The window lists a page and counts at each key: a common word's list of memos is read
  // once for both, and kept while the file stays as it was.
  Statement version(db_, "PRAGMA data_version");
  const int64_t dataVersion = version.Step() == SQLITE_ROW ? version.Int(0) : -1;
  version.Reset();
  const int64_t changes = sqlite3_total_changes64(db_);
  if (dataVersion >= 0 && matching_.expression == expression &&
      matching_.dataVersion == dataVersion && matching_.changes == changes) {
    return matching_.ids;
  }
  matching_ = {expression, dataVersion, changes, {}};
  // The index alone, in the order of its rows, the memos' ids, kept in step by the triggers.
  Statement match(db_, "SELECT rowid FROM memo_words WHERE memo_words MATCH ?1 ORDER BY rowid");
  match.BindText(1, expression);
  while (match.Step() == SQLITE_ROW) {
    matching_.ids.push_back(match.Int(0));
  }
  match.Reset();
  return matching_.ids;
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

Status MemoArchive::Merge(const std::vector<ArchivedMemo>& memos) {
  WriteTransaction transaction(db_);
  Statement idTaken(db_, "SELECT 1 FROM memo WHERE id = ?1");
  Statement add(db_,
                "INSERT INTO memo(id, content_key, category, title, body, category_name, "
                "record_id, first_seen, last_seen, on_organizer, gone_since, title_text, "
                "body_text, category_text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                "?12, ?13, ?14)");
  // The later sighting's record ID, name and presence win; the first sighting is the earlier.
  Statement merge(db_,
                  "UPDATE memo SET first_seen = min(first_seen, ?2), "
                  "record_id = iif(?3 > last_seen, ?4, record_id), "
                  "category_name = iif(?3 > last_seen, ?5, category_name), "
                  "category_text = iif(?3 > last_seen, ?6, category_text), "
                  "on_organizer = iif(?3 > last_seen, ?7, on_organizer), "
                  "gone_since = iif(?3 > last_seen, ?8, gone_since), "
                  "last_seen = max(last_seen, ?3) WHERE id = ?1");
  if (!transaction.Begun() || !idTaken.Ok() || !add.Ok() || !merge.Ok()) {
    return Fail("the archive cannot be written");
  }
  for (const ArchivedMemo& memo : memos) {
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
    } else {
      idTaken.Reset();
      idTaken.Bind(1, memo.id);
      const bool keepId = memo.id > 0 && idTaken.Step() != SQLITE_ROW;
      add.Reset();
      keepId ? add.Bind(1, memo.id) : add.BindNull(1);
      add.Bind(2, ContentKey(memo.category, memo.title, memo.body)).Bind(3, memo.category);
      add.BindBytes(4, memo.title).BindBytes(5, memo.body).BindBytes(6, memo.categoryName);
      add.Bind(7, memo.recordId).Bind(8, memo.firstSeen).Bind(9, memo.lastSeen);
      add.Bind(10, memo.onOrganizer ? 1 : 0);
      memo.goneSince ? add.Bind(11, *memo.goneSince) : add.BindNull(11);
      add.BindText(12, OrganizerTextToUtf8(memo.title));
      add.BindText(13, OrganizerTextToUtf8(memo.body));
      add.BindText(14, OrganizerTextToUtf8(memo.categoryName));
      ok = add.Step() == SQLITE_DONE;
    }
    if (!ok) {
      return Fail("a memo cannot be taken in");
    }
  }
  idTaken.Reset();
  if (!transaction.Commit()) {
    return Fail("the archive cannot be written");
  }
  return {};
}

}  // namespace orlisk
