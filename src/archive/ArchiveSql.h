// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The archive's own SQL helpers, shared by its parts (schema, writes, queries) and no one else:
// statements prepared once per connection, the step that checks every result, transactions.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/MemoArchive.h"

namespace orlisk {

// The statements of one connection, each prepared at its first use and kept until the archive
// closes. A statement in use when asked for again (a walk's visitor that reads the archive) is
// prepared once more for that use alone.
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() {
    for (auto& [sql, entry] : entries_) {
      sqlite3_finalize(entry.stmt);
    }
  }

  [[nodiscard]] sqlite3* Db() const { return db_; }

  // The statement for sql, marked in use; nullptr when it does not prepare. owned: the caller
  // finalizes it (the cached one was in use).
  sqlite3_stmt* Take(std::string_view sql, bool& owned) {
    owned = false;
    auto found = entries_.find(std::string(sql));
    if (found != entries_.end() && !found->second.inUse) {
      found->second.inUse = true;
      return found->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    if (found != entries_.end()) {
      owned = true;
      return stmt;
    }
    entries_.emplace(std::string(sql), Entry{stmt, true});
    return stmt;
  }
  // Gives back a statement taken, reset and without its bindings.
  void Give(std::string_view sql, sqlite3_stmt* stmt, bool owned) {
    if (stmt == nullptr) {
      return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (owned) {
      sqlite3_finalize(stmt);
      return;
    }
    if (auto found = entries_.find(std::string(sql)); found != entries_.end()) {
      found->second.inUse = false;
    }
  }

  // Within a transaction, a failed step ends its work: no statement runs after it until the
  // transaction is over (a failed step may have rolled it back already).
  void BeginUnit() {
    ++units_;
    failed_ = false;
  }
  void EndUnit() {
    if (--units_ == 0) {
      failed_ = false;
    }
  }
  void StepFailed() { failed_ = units_ > 0; }
  [[nodiscard]] bool UnitFailed() const { return failed_; }

 private:
  struct Entry {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };
  sqlite3* db_;
  std::unordered_map<std::string, Entry> entries_;
  int units_ = 0;
  bool failed_ = false;
};

// One statement of the connection's cache, given back (reset) at scope end.
class Statement {
 public:
  Statement(StatementCache& cache, std::string_view sql) : cache_(cache), sql_(sql) {
    stmt_ = cache_.Take(sql_, owned_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { cache_.Give(sql_, stmt_, owned_); }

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
  // SQLITE_ROW, SQLITE_DONE or an error code. Once a step of this statement or of its
  // transaction has failed, nothing more runs: every later step answers SQLITE_ABORT.
  int Step() {
    if (stmt_ == nullptr || failed_ || cache_.UnitFailed()) {
      return failed_ ? result_ : stmt_ == nullptr ? SQLITE_ERROR : SQLITE_ABORT;
    }
    result_ = sqlite3_step(stmt_);
    if (result_ != SQLITE_ROW && result_ != SQLITE_DONE) {
      failed_ = true;
      cache_.StepFailed();
    }
    return result_;
  }
  // At a row; false at the end or at a failure (Failed says which).
  [[nodiscard]] bool Row() { return Step() == SQLITE_ROW; }
  // Runs a statement that gives no rows; true when it ran to its end.
  [[nodiscard]] bool Run() { return Step() == SQLITE_DONE; }
  [[nodiscard]] bool Failed() const { return failed_ || stmt_ == nullptr; }
  // For the next use: the rows read so far are let go, the bindings cleared.
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    failed_ = false;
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
  StatementCache& cache_;
  std::string sql_;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = false;
  bool failed_ = false;
  int result_ = SQLITE_OK;
};

inline bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One write transaction: taken at once (BEGIN IMMEDIATE), so two processes queue at the start
// instead of one failing at its first write; rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(StatementCache& cache)
      : cache_(cache), begun_(Exec(cache.Db(), "BEGIN IMMEDIATE")) {
    cache_.BeginUnit();
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction() {
    if (begun_ && !committed_) {
      Exec(cache_.Db(), "ROLLBACK");
    }
    cache_.EndUnit();
  }
  [[nodiscard]] bool Begun() const { return begun_; }
  // False, without committing, when a step of the transaction failed.
  [[nodiscard]] bool Commit() {
    committed_ = begun_ && !cache_.UnitFailed() && Exec(cache_.Db(), "COMMIT");
    return committed_;
  }

 private:
  StatementCache& cache_;
  bool begun_;
  bool committed_ = false;
};

// One read transaction: everything read in it sees the file as it was at its first read, whatever
// is committed meanwhile. Nothing is written in it; it ends at scope end.
class ReadTransaction {
 public:
  explicit ReadTransaction(StatementCache& cache)
      : cache_(cache), begun_(Exec(cache.Db(), "BEGIN")) {}
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  ~ReadTransaction() {
    if (begun_ && !Exec(cache_.Db(), "COMMIT")) {
      Exec(cache_.Db(), "ROLLBACK");
    }
  }
  [[nodiscard]] bool Begun() const { return begun_; }

 private:
  StatementCache& cache_;
  bool begun_;
};

// The columns of a memo as every read gives them, the body (when read) after them; and the
// memo of a row read with them.
inline constexpr const char* MemoColumns =
    "m.id, m.category, m.title, m.category_name, m.record_id, m.first_seen, m.last_seen, "
    "m.on_organizer, m.gone_since";
// The columns a new memo is written with, and the parameters (?1 ...) that fill them.
inline constexpr const char* MemoWriteColumns =
    "id, content_key, category, title, body, category_name, record_id, first_seen, last_seen, "
    "on_organizer, gone_since, title_text, body_text, category_text";
[[nodiscard]] ArchivedMemo ReadMemo(const Statement& row, bool withBody);

// FNV-1a over the content; only a key for the index, every match is checked byte for byte.
[[nodiscard]] int64_t ContentKey(uint8_t category, std::string_view title, std::string_view body);

// The look for a memo by its content.
inline constexpr const char* FindByContent =
    "SELECT id FROM memo WHERE content_key = ?1 AND category = ?2 AND title = ?3 AND body = ?4";

}  // namespace orlisk
