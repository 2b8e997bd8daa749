// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// What reads the archive: listings, searches, counts, walks and single memos.

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "archive/ArchiveSql.h"
#include "archive/MemoArchive.h"

namespace orlisk {
namespace {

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

// A first page looks each memo of the order up in the index of words when at least one memo in
// this many matches: a common word's page is then found without reading all its matches ...
constexpr int64_t ProbeFromDensity = 8;
// ... and when it has about this many matches: a look-up costs some 30 us, reading a match
// 50 ns, so below this reading them all (and keeping them for the count) is the quicker.
constexpr int64_t ProbeFromMatches = 200000;

// Memos a walk reads at a time: the whole memos of one page are what it holds.
constexpr int64_t WalkPage = 500;

constexpr const char* MatchClause =
    " WHERE m.id IN (SELECT rowid FROM memo_words WHERE memo_words MATCH ?1)";

}  // namespace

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
    if (offset == 0 && !MatchesKept(expression)) {
      Result<std::optional<std::vector<ArchivedMemo>>> first =
          FirstPageByProbe(query, expression, limit);
      if (!first) {
        return budget->Spent() ? Failure{ErrorKind::Usage, std::string(SearchTooBroad)}
                               : first.Error();
      }
      if (first.Value()) {
        return std::move(*first.Value());
      }
    }
    const Result<const std::vector<int64_t>*> ids = MatchingIds(expression);
    if (!ids) {
      return budget->Spent() ? Failure{ErrorKind::Usage, std::string(SearchTooBroad)} : ids.Error();
    }
    if (static_cast<int64_t>(ids.Value()->size()) >= WalkIndexFrom) {
      Result<std::vector<ArchivedMemo>> walked = ListByWalk(query, *ids.Value(), offset, limit);
      return walked || !budget->Spent() ? std::move(walked)
                                        : Failure{ErrorKind::Usage, std::string(SearchTooBroad)};
    }
  }
  std::string sql = std::string("SELECT ") + MemoColumns + " FROM memo m";
  if (!expression.empty()) {
    sql += MatchClause;
  }
  sql += OrderClause(query) + " LIMIT ?2 OFFSET ?3";
  Statement list(*statements_, sql);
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
    return budget && budget->Spent() ? Failure{ErrorKind::Usage, std::string(SearchTooBroad)}
                                     : Fail("the search cannot be done");
  }
  return memos;
}

Result<std::optional<std::vector<ArchivedMemo>>> MemoArchive::FirstPageByProbe(
    const ArchiveQuery& query, const std::string& expression, int64_t limit) {
  using Page = std::optional<std::vector<ArchivedMemo>>;
  // The first matches in the index's order say how dense the matches are among the memos.
  Statement head(*statements_,
                 "SELECT rowid FROM memo_words WHERE memo_words MATCH ?1 ORDER BY rowid LIMIT ?2");
  if (!head.Ok()) {
    return Fail("the search cannot be done");
  }
  head.BindText(1, expression).Bind(2, WalkIndexFrom);
  int64_t matches = 0;
  int64_t lastMatch = 0;
  while (head.Row()) {
    ++matches;
    lastMatch = head.Int(0);
  }
  if (head.Failed()) {
    return Fail("the search cannot be done");
  }
  head.Reset();
  if (matches < WalkIndexFrom) {
    return Page();
  }
  // Each of min and max alone is one look at the end of the table; together, a scan.
  Statement ends(*statements_,
                 "SELECT (SELECT coalesce(min(id), 0) FROM memo), "
                 "(SELECT coalesce(max(id), 0) FROM memo)");
  if (!ends.Row()) {
    return Fail("the search cannot be done");
  }
  const int64_t firstId = ends.Int(0);
  const int64_t lastId = ends.Int(1);
  ends.Reset();
  // Few matches, or many spread thin, or not so many that reading them all costs more than
  // the look-ups: the page comes from all of them.
  const int64_t span = std::max<int64_t>(lastMatch - firstId + 1, 1);
  const auto likelyMatches = static_cast<double>(matches) *
                             static_cast<double>(std::max<int64_t>(lastId - firstId + 1, 1)) /
                             static_cast<double>(span);
  if (matches < WalkIndexFrom || matches * ProbeFromDensity < span ||
      likelyMatches < static_cast<double>(ProbeFromMatches)) {
    return Page();
  }
  // Most memos match: the order's index is walked and each memo looked up in the index of
  // words, until the page is full. A walk that finds too few gives way to reading all matches.
  Statement walk(*statements_, std::string("SELECT m.id FROM memo m INDEXED BY ") +
                                   OrderOf(query.order).index + OrderClause(query));
  Statement probe(*statements_,
                  "SELECT 1 FROM memo_words WHERE memo_words MATCH ?1 AND rowid = ?2");
  Statement read(*statements_, std::string("SELECT ") + MemoColumns + " FROM memo m WHERE id = ?1");
  if (!walk.Ok() || !probe.Ok() || !read.Ok()) {
    return Fail("the search cannot be done");
  }
  const int64_t probesAtMost = ProbeFromDensity * 2 * limit + WalkIndexFrom;
  std::vector<ArchivedMemo> memos;
  int64_t probes = 0;
  while (static_cast<int64_t>(memos.size()) < limit && walk.Row()) {
    if (++probes > probesAtMost) {
      return Page();
    }
    const int64_t id = walk.Int(0);
    probe.Reset();
    probe.BindText(1, expression).Bind(2, id);
    if (!probe.Row()) {
      if (probe.Failed()) {
        return Fail("the search cannot be done");
      }
      continue;
    }
    read.Reset();
    read.Bind(1, id);
    if (!read.Row()) {
      return Fail("the search cannot be done");
    }
    memos.push_back(ReadMemo(read, false));
  }
  if (walk.Failed()) {
    return Fail("the search cannot be done");
  }
  return Page(std::move(memos));
}

Result<std::vector<ArchivedMemo>> MemoArchive::ListByWalk(const ArchiveQuery& query,
                                                          const std::vector<int64_t>& ids,
                                                          int64_t offset, int64_t limit) {
  std::vector<ArchivedMemo> memos;
  if (limit <= 0) {
    return memos;
  }
  const Status walked = WalkMatching(query, ids, false, offset, [&](const ArchivedMemo& memo) {
    memos.push_back(memo);
    return static_cast<int64_t>(memos.size()) < limit;
  });
  if (!walked) {
    return walked.Error();
  }
  return memos;
}

Status MemoArchive::WalkMatching(const ArchiveQuery& query, const std::vector<int64_t>& ids,
                                 bool withBodies, int64_t offset, const MemoVisitor& visit) {
  // The order's index alone gives the ids in order; the matching ones are handed on, and only
  // their rows are read.
  Statement walk(*statements_, std::string("SELECT m.id FROM memo m INDEXED BY ") +
                                   OrderOf(query.order).index + OrderClause(query));
  Statement read(*statements_, std::string("SELECT ") + MemoColumns +
                                   (withBodies ? ", m.body" : "") + " FROM memo m WHERE id = ?1");
  if (!walk.Ok() || !read.Ok()) {
    return Fail("the archive cannot be read");
  }
  int64_t skipped = 0;
  while (walk.Row()) {
    const int64_t id = walk.Int(0);
    if (!std::binary_search(ids.begin(), ids.end(), id) || skipped++ < offset) {
      continue;
    }
    read.Reset();
    read.Bind(1, id);
    if (!read.Row()) {
      return Fail("the search cannot be done");
    }
    const ArchivedMemo memo = ReadMemo(read, withBodies);
    read.Reset();
    if (!visit(memo)) {
      return {};
    }
  }
  if (walk.Failed()) {
    return Fail("the search cannot be done");
  }
  return {};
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
    if (!MatchesKept(expression.Value())) {
      // Counted in the index alone: the matches are read only when a page needs them.
      Statement count(*statements_, "SELECT count(*) FROM memo_words WHERE memo_words MATCH ?1");
      count.BindText(1, expression.Value());
      return count.Row() ? count.Int(0) : 0;
    }
    const Result<const std::vector<int64_t>*> ids = MatchingIds(expression.Value());
    return ids ? static_cast<int64_t>(ids.Value()->size()) : 0;
  }
  Statement count(*statements_, "SELECT count(*) FROM memo");
  return count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}

bool MemoArchive::MatchesKept(const std::string& expression) {
  Statement version(*statements_, "PRAGMA data_version");
  const int64_t dataVersion = version.Step() == SQLITE_ROW ? version.Int(0) : -1;
  version.Reset();
  return dataVersion >= 0 && matching_.expression == expression &&
         matching_.dataVersion == dataVersion && matching_.changes == sqlite3_total_changes64(db_);
}

Result<const std::vector<int64_t>*> MemoArchive::MatchingIds(const std::string& expression) {
  // The window lists a page and counts at each key: a common word's list of memos is read
  // once for both, and kept while the file stays as it was.
  if (MatchesKept(expression)) {
    return &matching_.ids;
  }
  Statement version(*statements_, "PRAGMA data_version");
  const int64_t dataVersion = version.Step() == SQLITE_ROW ? version.Int(0) : -1;
  version.Reset();
  matching_ = {expression, dataVersion, sqlite3_total_changes64(db_), {}};
  // The index alone, in the order of its rows, the memos' ids, kept in step by the triggers.
  Statement match(*statements_,
                  "SELECT rowid FROM memo_words WHERE memo_words MATCH ?1 ORDER BY rowid");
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
  Statement pending(*statements_, "SELECT EXISTS (SELECT 1 FROM memo_unindexed)");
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

Result<std::optional<ArchivedMemo>> MemoArchive::Memo(int64_t id) {
  Statement read(*statements_,
                 std::string("SELECT ") + MemoColumns + ", m.body FROM memo m WHERE id = ?1");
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
  Statement read(*statements_,
                 std::string("SELECT ") + MemoColumns + ", m.body FROM memo m ORDER BY id");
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
    // A search with many matches: its matches read once, then the order's index walked, all
    // in one read. Paged by its key, each page would read every match again.
    const ReadTransaction reading(*statements_);
    if (!reading.Begun()) {
      return Fail("the archive cannot be read");
    }
    std::vector<int64_t> ids;
    {
      const SearchBudget budget(db_);
      const Result<const std::vector<int64_t>*> matching = MatchingIds(sql.expression);
      if (!matching) {
        return budget.Spent() ? Failure{ErrorKind::Usage, std::string(SearchTooBroad)}
                              : matching.Error();
      }
      ids = *matching.Value();  // a copy: visit may search again
    }
    if (static_cast<int64_t>(ids.size()) >= WalkIndexFrom) {
      return WalkMatching(query, ids, withBodies, 0, visit);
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
  const ReadTransaction reading(*statements_);
  if (!reading.Begun()) {
    return Fail("the archive cannot be read");
  }
  if (!sql.count.empty()) {
    Statement count(*statements_, sql.count);
    if (count.Step() != SQLITE_ROW) {
      return Fail("the archive cannot be read");
    }
    const int64_t memos = count.Int(0);
    count.Reset();
    if (counted && !counted(memos)) {
      return {};
    }
  }
  Statement first(*statements_, sql.first);
  Statement next(*statements_, sql.next);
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
                            ? Failure{ErrorKind::Usage, std::string(SearchTooBroad)}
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

Result<std::vector<int64_t>> MemoArchive::Ids(const char* sql) {
  std::vector<int64_t> ids;
  Statement read(*statements_, sql);
  int step = read.Step();
  for (; step == SQLITE_ROW; step = read.Step()) {
    ids.push_back(read.Int(0));
  }
  if (step != SQLITE_DONE) {
    return Fail("the archive cannot be read");
  }
  return ids;
}

Result<std::vector<int64_t>> MemoArchive::IdsListedLast() {
  return Ids("SELECT id FROM memo_listed ORDER BY id");
}

Result<std::vector<int64_t>> MemoArchive::IdsNotOnOrganizer() {
  return Ids("SELECT id FROM memo WHERE on_organizer = 0 ORDER BY id");
}

}  // namespace orlisk
