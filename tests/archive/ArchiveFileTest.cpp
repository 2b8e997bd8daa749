// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The archive as a file: it survives reopening, two users at once lose no write, and a file
// that is damaged or someone else's is reported and left exactly as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveFolder.h"
#include "archive/MemoArchive.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

class ArchiveFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("orlisk-archive-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Path() const { return folder_ / "Orlisk" / "archive.sqlite"; }
  // The archive at Path(); nullptr, with the reason said, when it cannot be opened.
  std::unique_ptr<MemoArchive> Open() const {
    Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(Path());
    EXPECT_TRUE(opened.Ok()) << opened.Reason();
    return opened ? std::move(opened).Value() : nullptr;
  }
  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path folder_;
};

MemoDownload OneMemo(std::string title) {
  return {{{100, 1, std::move(title), "body", "Business"}}, false};
}

TEST_F(ArchiveFile, KeepsItsMemosAcrossOpens) {
  {
    auto archive = Open();
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->ArchiveDownload(OneMemo("Trip"), 5).Ok());
  }
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  const std::vector<ArchivedMemo> all = archive->All().Value();
  ASSERT_EQ(all.size(), 1U);
  EXPECT_EQ(all[0].title, "Trip");
}

TEST_F(ArchiveFile, TwoUsersAtOnceLoseNoWrite) {
  auto first = Open();
  auto second = Open();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(first->ArchiveDownload(OneMemo("first " + std::to_string(i)), i).Ok());
    ASSERT_TRUE(second->ArchiveDownload(OneMemo("second " + std::to_string(i)), i).Ok());
  }
  EXPECT_EQ(first->Count({}), 40);
  EXPECT_EQ(second->Count({}), 40);
}

// A memo's words are indexed after the transaction that archives it: a search right after,
// here or in another process, still finds it, and a memo removed before its words were indexed
// leaves the index whole.
TEST_F(ArchiveFile, AMemoJustArchivedIsFoundAtOnceByEitherUser) {
  auto first = Open();
  auto second = Open();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(first->ArchiveDownload(OneMemo("Harbour tides"), 1).Ok());
  EXPECT_EQ(second->Count({"harbour"}), 1);
  ASSERT_TRUE(first->ArchiveDownload(OneMemo("Harbour lights"), 2).Ok());
  EXPECT_EQ(first->Count({"harbour"}), 2);
  const Result<std::vector<ArchivedMemo>> lights = first->List({"\"harbour lights\""}, 0, 10);
  ASSERT_TRUE(lights.Ok()) << lights.Reason();
  ASSERT_EQ(lights.Value().size(), 1U);
  // The next count sees the other user's new memo, not the count kept from before.
  ASSERT_TRUE(second->ArchiveDownload(OneMemo("Harbour fees"), 3).Ok());
  EXPECT_EQ(first->Count({"harbour"}), 3);
  const Result<std::optional<int64_t>> fees = first->Find(1, "Harbour fees", "body");
  ASSERT_TRUE(fees.Ok()) << fees.Reason();
  ASSERT_TRUE(fees.Value().has_value());
  ASSERT_TRUE(first->Remove({*fees.Value()}).Ok());
  ASSERT_TRUE(first->CatchUpIndex().Ok());
  EXPECT_EQ(second->Count({"fees"}), 0);
  EXPECT_EQ(second->Count({"harbour"}), 2);
}

// A file as the first version of the archive wrote it: its memos and their words are kept, and
// new memos are indexed as this version does.
TEST_F(ArchiveFile, AFileOfTheFirstVersionIsBroughtUpToDate) {
  fs::create_directories(Path().parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
  const char* firstVersion = R"sql(
CREATE TABLE memo(id INTEGER PRIMARY KEY, content_key INTEGER NOT NULL,
  category INTEGER NOT NULL, record_id INTEGER NOT NULL, first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL, on_organizer INTEGER NOT NULL, gone_since INTEGER,
  category_name BLOB NOT NULL, category_text TEXT NOT NULL, title BLOB NOT NULL,
  title_text TEXT NOT NULL, body BLOB NOT NULL, body_text TEXT NOT NULL);
CREATE INDEX memo_content ON memo(content_key);
CREATE INDEX memo_last_seen ON memo(last_seen);
CREATE INDEX memo_title ON memo(title_text COLLATE NOCASE);
CREATE INDEX memo_category ON memo(category_text COLLATE NOCASE);
CREATE INDEX memo_present ON memo(on_organizer);
CREATE VIRTUAL TABLE memo_words USING fts5(title_text, body_text, content='memo',
  content_rowid='id', tokenize='unicode61 remove_diacritics 2');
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
INSERT INTO memo VALUES (1, 0, 1, 100, 5, 5, 1, NULL, 'Business', 'Business', 'Old pier',
  'Old pier', 'body', 'body');
PRAGMA user_version=1;
)sql";
  ASSERT_EQ(sqlite3_exec(db, firstVersion, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);

  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->Count({"pier"}), 1);
  // A memo on the organizer then is one of the last listing.
  EXPECT_EQ(archive->IdsListedLast().Value(), std::vector<int64_t>{1});
  ASSERT_TRUE(archive->ArchiveDownload(OneMemo("New pier"), 6).Ok());
  EXPECT_EQ(archive->Count({"pier"}), 2);
  ASSERT_TRUE(archive->Remove({1}).Ok());
  EXPECT_EQ(archive->Count({"old"}), 0);
  EXPECT_EQ(archive->Count({"pier"}), 1);
  archive.reset();

  ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
  EXPECT_EQ(
      sqlite3_exec(db, "INSERT INTO memo_words(memo_words, rank) VALUES ('integrity-check', 1)",
                   nullptr, nullptr, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_stmt* version = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), MemoArchive::SchemaVersion);
  sqlite3_finalize(version);
  sqlite3_close(db);
}

struct BadFileRow {
  const char* name;
  std::string contents;
  std::string why;  // part of the problem after the file's name
};
void PrintTo(const BadFileRow& row, std::ostream* out) {
  *out << row.name;
}

class BadArchiveFile : public ArchiveFile, public testing::WithParamInterface<BadFileRow> {};

TEST_P(BadArchiveFile, IsReportedAndLeftAsItWas) {
  const BadFileRow& row = GetParam();
  fs::create_directories(Path().parent_path());
  { std::ofstream(Path(), std::ios::binary) << row.contents; }
  const Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(Path());
  ASSERT_FALSE(opened.Ok());
  const std::string& problem = opened.Reason();
  EXPECT_EQ(problem.rfind(Path().string() + ": ", 0), 0U) << problem;
  EXPECT_NE(problem.find(row.why), std::string::npos) << problem;
  EXPECT_EQ(Contents(Path()), row.contents);
  EXPECT_EQ(std::distance(fs::directory_iterator(Path().parent_path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadArchiveFile,
    testing::Values(BadFileRow{"not_a_database", std::string(8192, 'x'), "not a database"},
                    BadFileRow{"truncated_header", "SQLite format 3", "not a database"}),
    [](const testing::TestParamInfo<BadFileRow>& row) { return std::string(row.param.name); });

// A database whose pages were overwritten in the middle: the check on open finds it.
TEST_F(ArchiveFile, DamagedPagesAreReportedAndTheFileKept) {
  {
    auto archive = Open();
    ASSERT_NE(archive, nullptr);
    MemoDownload many;
    for (int i = 0; i < 400; ++i) {
      many.memos.push_back({i, 0, "memo " + std::to_string(i),
                            std::string(1000, static_cast<char>('a' + i % 26)), "Personal"});
    }
    ASSERT_TRUE(archive->ArchiveDownload(many, 1).Ok());
  }
  std::string bytes = Contents(Path());
  ASSERT_GT(bytes.size(), 40000U);
  for (std::size_t i = 20000; i < 36000; ++i) {
    bytes[i] = static_cast<char>(i * 7);
  }
  { std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes; }
  const Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(Path());
  ASSERT_FALSE(opened.Ok());
  const std::string& problem = opened.Reason();
  EXPECT_EQ(problem.rfind(Path().string() + ": ", 0), 0U) << problem;
  EXPECT_EQ(Contents(Path()), bytes);
}

// Files that are databases but not this program's: left exactly as they were.
struct ForeignRow {
  const char* name;
  std::string sql;  // run on a new archive file (empty: on no file) by the sqlite3 program
  std::string why;
};
void PrintTo(const ForeignRow& row, std::ostream* out) {
  *out << row.name;
}

class ForeignArchiveFile : public ArchiveFile, public testing::WithParamInterface<ForeignRow> {};

TEST_P(ForeignArchiveFile, IsRefusedAndLeftAlone) {
  const ForeignRow& row = GetParam();
  fs::create_directories(Path().parent_path());
  const std::string command = "sqlite3 '" + Path().string() + "' '" + row.sql + "'";
  if (std::system(command.c_str()) != 0) {
    GTEST_SKIP() << "needs the sqlite3 program (apt-get install sqlite3)";
  }
  const std::string before = Contents(Path());
  const Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(Path());
  ASSERT_FALSE(opened.Ok());
  const std::string& problem = opened.Reason();
  EXPECT_NE(problem.find(row.why), std::string::npos) << problem;
  EXPECT_EQ(Contents(Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ForeignArchiveFile,
    testing::Values(ForeignRow{"a_newer_version", "PRAGMA user_version=7", "newer Orlisk"},
                    ForeignRow{"another_programs_tables", "CREATE TABLE t(x)",
                               "not an Orlisk archive"}),
    [](const testing::TestParamInfo<ForeignRow>& row) { return std::string(row.param.name); });

// Another program changed the file under an open archive: each call that cannot be done says
// what and why in its failure, and a memo that is not there is no failure.
struct RefusedRow {
  const char* name;
  const char* change;                 // run on the file beside the open archive
  std::string (*call)(MemoArchive&);  // the failure's reason, or "done"
  std::string reason;
};
void PrintTo(const RefusedRow& row, std::ostream* out) {
  *out << row.name;
}

template <typename T>
std::string ReasonOf(const Result<T>& result) {
  return result ? "done" : result.Reason();
}

class RefusedArchiveCall : public ArchiveFile, public testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedArchiveCall, SaysWhatAndWhyInItsFailure) {
  const RefusedRow& row = GetParam();
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->ArchiveDownload(OneMemo("Harbour"), 1).Ok());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, row.change, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  EXPECT_EQ(row.call(*archive), row.reason);
}

constexpr const char* NoQueue = "DROP TABLE memo_unindexed";
constexpr const char* NoMemos = "DROP TABLE memo";

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedArchiveCall,
    testing::Values(
        RefusedRow{"search_without_its_queue", NoQueue,
                   [](MemoArchive& a) { return ReasonOf(a.List({"harbour"}, 0, 10)); },
                   "the archive cannot be read: no such table: memo_unindexed"},
        RefusedRow{"catch_up_without_its_queue", NoQueue,
                   [](MemoArchive& a) { return ReasonOf(a.CatchUpIndex()); },
                   "the index of words cannot be brought up to date: no such table: "
                   "memo_unindexed"},
        RefusedRow{"listing_without_memos", NoMemos,
                   [](MemoArchive& a) { return ReasonOf(a.List({}, 0, 10)); },
                   "the search cannot be done: no such table: memo"},
        RefusedRow{"memo_without_memos", NoMemos,
                   [](MemoArchive& a) { return ReasonOf(a.Memo(1)); },
                   "the archive cannot be read: no such table: memo"},
        RefusedRow{"find_without_memos", NoMemos,
                   [](MemoArchive& a) { return ReasonOf(a.Find(1, "Harbour", "body")); },
                   "the archive cannot be read: no such table: memo"},
        RefusedRow{"download_without_memos", NoMemos,
                   [](MemoArchive& a) { return ReasonOf(a.ArchiveDownload(OneMemo("Pier"), 2)); },
                   "the archive cannot be written: no such table: memo"},
        RefusedRow{"remove_without_memos", NoMemos,
                   [](MemoArchive& a) { return ReasonOf(a.Remove({1})); },
                   "a memo cannot be removed: no such table: memo"},
        RefusedRow{"merge_without_memos", NoMemos,
                   [](MemoArchive& a) { return ReasonOf(a.Merge({ArchivedMemo{}})); },
                   "a memo cannot be taken in: no such table: memo"},
        RefusedRow{"all_without_memos", NoMemos, [](MemoArchive& a) { return ReasonOf(a.All()); },
                   "the archive cannot be read: no such table: memo"},
        RefusedRow{"missing_without_memos", NoMemos,
                   [](MemoArchive& a) { return ReasonOf(a.IdsNotOnOrganizer()); },
                   "the archive cannot be read: no such table: memo"},
        // An export that cannot read the memos says so, not "0 memos exported".
        RefusedRow{"export_without_memos", NoMemos,
                   [](MemoArchive& a) {
                     const std::filesystem::path out =
                         std::filesystem::temp_directory_path() /
                         ("orlisk-refused-export-" + std::to_string(getpid()));
                     std::filesystem::remove_all(out);
                     const FolderResult exported = ExportArchive(a, out);
                     std::filesystem::remove_all(out);
                     return exported.ok ? std::string("done") : exported.problem;
                   },
                   "the archive cannot be read: no such table: memo"}),
    [](const testing::TestParamInfo<RefusedRow>& row) { return std::string(row.param.name); });

TEST_F(ArchiveFile, AMemoThatIsNotThereIsNoFailure) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->ArchiveDownload(OneMemo("Harbour"), 1).Ok());
  const Result<std::optional<ArchivedMemo>> memo = archive->Memo(999);
  ASSERT_TRUE(memo.Ok()) << memo.Reason();
  EXPECT_FALSE(memo.Value().has_value());
  const Result<std::optional<int64_t>> found = archive->Find(1, "Harbour", "other body");
  ASSERT_TRUE(found.Ok()) << found.Reason();
  EXPECT_FALSE(found.Value().has_value());
  const Result<std::optional<int64_t>> there = archive->Find(1, "Harbour", "body");
  ASSERT_TRUE(there.Ok()) << there.Reason();
  EXPECT_TRUE(there.Value().has_value());
}

}  // namespace
}  // namespace orlisk
