// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The archive as a file: it survives reopening, two users at once lose no write, and a file
// that is damaged or someone else's is reported and left exactly as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// count memos of new content, numbered from first; titles of few words in mixed case, so that
// orders by title or category hold many ties.
MemoDownload NumberedMemos(int first, int count) {
  static const char* const titles[] = {"Trip", "trip", "TRIP", "Lyon", "lyon", "Zebra", ""};
  static const char* const categories[] = {"Business", "business", "Personal", ""};
  MemoDownload download;
  download.complete = false;
  for (int n = first; n < first + count; ++n) {
    download.memos.push_back({n, static_cast<uint8_t>(n % 8), titles[n % 7],
                              "harbour note " + std::to_string(n), categories[n % 4]});
  }
  return download;
}

// A listing is one state of the file: a backup by another user between its pages (memos seen
// again now, new ones, which list first, and memos removed) changes nothing of what it gives,
// and each memo comes once.
TEST_F(ArchiveFile, AWalkSeesEachMemoOnceWhileAnotherUserWrites) {
  auto archive = Open();
  auto other = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(archive->ArchiveDownload(NumberedMemos(0, 2000), 100).Ok());
  const std::vector<ArchivedMemo> before = archive->All().Value();
  std::map<int64_t, int> seen;
  int64_t now = 200;
  const Status walked = archive->Walk({}, false, [&](const ArchivedMemo& memo) {
    ++seen[memo.id];
    if (seen.size() % 256 == 0) {
      MemoDownload backup = NumberedMemos(10000 + static_cast<int>(seen.size()), 256);
      const MemoDownload again = NumberedMemos(static_cast<int>(seen.size()), 256);
      backup.memos.insert(backup.memos.end(), again.memos.begin(), again.memos.end());
      EXPECT_TRUE(other->ArchiveDownload(backup, now++).Ok());
      // The memos the listing gives last.
      EXPECT_TRUE(other->Remove({static_cast<int64_t>(seen.size() / 256)}).Ok());
    }
    return true;
  });
  ASSERT_TRUE(walked.Ok()) << walked.Reason();
  ASSERT_EQ(seen.size(), before.size());
  for (const ArchivedMemo& memo : before) {
    EXPECT_EQ(seen[memo.id], 1) << "memo " << memo.id;
  }
  EXPECT_GT(other->Count({}), 2000);  // the other user's writes landed
}

// Walking gives what one long List gives, in every order either way, with and without a search:
// the pages join where ties of the order's key fall.
TEST_F(ArchiveFile, AWalkGivesTheMemosListGivesInEveryOrder) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->ArchiveDownload(NumberedMemos(0, 1300), 100).Ok());
  ASSERT_TRUE(archive->ArchiveDownload(NumberedMemos(0, 600), 200).Ok());
  ASSERT_TRUE(archive->ArchiveDownload(NumberedMemos(0, 300), 300).Ok());  // 300 on the organizer
  for (const std::string query : {"", "trip", "harbour"}) {
    for (const ArchiveOrder order : {ArchiveOrder::Title, ArchiveOrder::Category,
                                     ArchiveOrder::LastSeen, ArchiveOrder::OnOrganizer}) {
      for (const bool descending : {false, true}) {
        const ArchiveQuery asked{query, order, descending};
        const Result<std::vector<ArchivedMemo>> list = archive->List(asked, 0, 100000);
        ASSERT_TRUE(list.Ok()) << list.Reason();
        std::vector<int64_t> listed;
        for (const ArchivedMemo& memo : list.Value()) {
          listed.push_back(memo.id);
        }
        std::vector<int64_t> walked;
        const Status status = archive->Walk(asked, true, [&](const ArchivedMemo& memo) {
          walked.push_back(memo.id);
          EXPECT_EQ(memo.body, "harbour note " + std::to_string(memo.recordId));
          return true;
        });
        ASSERT_TRUE(status.Ok()) << status.Reason();
        EXPECT_EQ(walked, listed) << "'" << query << "' order " << static_cast<int>(order)
                                  << (descending ? " descending" : " ascending");
      }
    }
  }
  // Stopped by its visitor, a walk ends there, without a failure.
  int visits = 0;
  EXPECT_TRUE(archive->Walk({}, false, [&](const ArchivedMemo&) { return ++visits < 3; }).Ok());
  EXPECT_EQ(visits, 3);
}

// A search with many matches walks its order's index: what it gives is still what one long List
// gives, in every order, and a visitor may read the archive (even the same search) meanwhile.
TEST_F(ArchiveFile, AWalkOfASearchWithManyMatchesGivesWhatListGives) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->ArchiveDownload(NumberedMemos(0, 5000), 100).Ok());
  ASSERT_TRUE(archive->ArchiveDownload(NumberedMemos(0, 2500), 200).Ok());
  for (const std::string query : {"harbour", "trip"}) {
    for (const ArchiveOrder order : {ArchiveOrder::Title, ArchiveOrder::Category,
                                     ArchiveOrder::LastSeen, ArchiveOrder::OnOrganizer}) {
      for (const bool descending : {false, true}) {
        const ArchiveQuery asked{query, order, descending};
        const Result<std::vector<ArchivedMemo>> list = archive->List(asked, 0, 100000);
        ASSERT_TRUE(list.Ok()) << list.Reason();
        ASSERT_GE(list.Value().size(), 2000U);
        std::vector<int64_t> listed;
        for (const ArchivedMemo& memo : list.Value()) {
          listed.push_back(memo.id);
        }
        std::vector<int64_t> walked;
        const Status status = archive->Walk(asked, true, [&](const ArchivedMemo& memo) {
          walked.push_back(memo.id);
          EXPECT_EQ(memo.body, "harbour note " + std::to_string(memo.recordId));
          if (walked.size() == 1) {
            const Result<std::vector<ArchivedMemo>> again = archive->List(asked, 0, 3);
            EXPECT_TRUE(again.Ok() && again.Value().size() == 3U);
            const Result<std::optional<ArchivedMemo>> read = archive->Memo(memo.id);
            EXPECT_TRUE(read.Ok() && read.Value() && read.Value()->body == memo.body);
          }
          return true;
        });
        ASSERT_TRUE(status.Ok()) << status.Reason();
        EXPECT_EQ(walked, listed) << "'" << query << "' order " << static_cast<int>(order)
                                  << (descending ? " descending" : " ascending");
      }
    }
  }
}

// A word in most memos of a large archive: the first page is found through the order's index,
// each memo looked up in the index of words. Its ids spread to five million make the archive
// look large; every page is still what the walk of all matches gives.
TEST_F(ArchiveFile, TheFirstPageOfAWordInMostMemosIsWhatTheWalkGives) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  static const char* const titles[] = {"Trip", "trip", "TRIP", "Lyon", "lyon", "Zebra", ""};
  std::vector<ArchivedMemo> memos;
  for (int n = 1; n <= 6000; ++n) {
    ArchivedMemo memo;
    memo.id = n == 6000 ? 5000000 : n;
    memo.category = static_cast<uint8_t>(n % 8);
    memo.title = titles[n % 7];
    memo.body = "harbour note " + std::to_string(n);
    memo.categoryName = n % 4 == 0 ? "Business" : "Personal";
    memo.recordId = n;
    memo.firstSeen = 100;
    memo.lastSeen = 100 + n % 50;
    memo.onOrganizer = n % 3 == 0;
    memos.push_back(memo);
  }
  ASSERT_TRUE(archive->Merge(memos).Ok());
  for (const std::string query : {"harbour", "trip"}) {
    for (const ArchiveOrder order : {ArchiveOrder::Title, ArchiveOrder::Category,
                                     ArchiveOrder::LastSeen, ArchiveOrder::OnOrganizer}) {
      for (const bool descending : {false, true}) {
        const ArchiveQuery asked{query, order, descending};
        std::vector<int64_t> walked;
        ASSERT_TRUE(archive
                        ->Walk(asked, false,
                               [&](const ArchivedMemo& memo) {
                                 walked.push_back(memo.id);
                                 return true;
                               })
                        .Ok());
        ASSERT_GE(walked.size(), 1000U);
        // A new connection each time: the matches are not kept from an earlier search.
        auto fresh = Open();
        ASSERT_NE(fresh, nullptr);
        const Result<std::vector<ArchivedMemo>> page = fresh->List(asked, 0, 200);
        ASSERT_TRUE(page.Ok()) << page.Reason();
        std::vector<int64_t> listed;
        for (const ArchivedMemo& memo : page.Value()) {
          listed.push_back(memo.id);
        }
        EXPECT_EQ(listed, std::vector<int64_t>(walked.begin(), walked.begin() + 200))
            << "'" << query << "' order " << static_cast<int>(order)
            << (descending ? " descending" : " ascending");
        EXPECT_EQ(fresh->Count(asked), static_cast<int64_t>(walked.size()));
        const Result<std::vector<ArchivedMemo>> next = fresh->List(asked, 200, 200);
        ASSERT_TRUE(next.Ok()) << next.Reason();
        ASSERT_EQ(next.Value().size(), 200U);
        EXPECT_EQ(next.Value().front().id, walked[200]);
      }
    }
  }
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

// A database whose pages were overwritten in the middle: opening does not read them (the
// whole file is read only when asked), the check finds them, and the file is kept.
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
  {
    const Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(Path());
    ASSERT_TRUE(opened.Ok()) << opened.Reason();
    const Status checked = opened.Value()->Check();
    ASSERT_FALSE(checked.Ok());
    EXPECT_EQ(checked.Reason().rfind("is damaged: ", 0), 0U) << checked.Reason();
  }
  EXPECT_EQ(Contents(Path()), bytes);
}

// A sound archive, new or with memos, passes the check.
TEST_F(ArchiveFile, ASoundArchivePassesTheCheck) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  EXPECT_TRUE(archive->Check().Ok()) << archive->Check().Reason();
  ASSERT_TRUE(archive->ArchiveDownload(OneMemo("Harbour"), 1).Ok());
  ASSERT_TRUE(archive->CatchUpIndex().Ok());
  EXPECT_TRUE(archive->Check().Ok()) << archive->Check().Reason();
}

// Several programs open a missing archive at once (the window and two command lines started
// together): every one gets the archive, made once. Each opener is a process of its own,
// started at the same moment; each round begins with no file.
TEST_F(ArchiveFile, ManyOpeningAMissingArchiveAtOnceAllGetIt) {
  constexpr int Rounds = 5;
  constexpr int Openers = 6;
  for (int round = 0; round < Rounds; ++round) {
    fs::remove_all(Path().parent_path());
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<std::pair<pid_t, int>> openers;  // the process, and the pipe of its reason
    for (int i = 0; i < Openers; ++i) {
      int reason[2];
      ASSERT_EQ(pipe(reason), 0);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(start[1]);
        close(reason[0]);
        char go = 0;
        (void)!read(start[0], &go, 1);  // returns when the parent closes its end
        const Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(Path());
        const std::string why = opened ? std::string() : opened.Reason();
        (void)!write(reason[1], why.data(), why.size());
        _exit(opened ? 0 : 1);
      }
      close(reason[1]);
      openers.emplace_back(pid, reason[0]);
    }
    close(start[0]);
    close(start[1]);
    for (const auto& [pid, reason] : openers) {
      std::string why;
      char buffer[256];
      for (ssize_t n; (n = read(reason, buffer, sizeof buffer)) > 0;) {
        why.append(buffer, static_cast<std::size_t>(n));
      }
      close(reason);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << round << ": " << why;
    }
  }
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->ArchiveDownload(OneMemo("Trip"), 5).Ok());
  EXPECT_EQ(archive->Count({"trip"}), 1);
}

// A file an opener left before its first commit: empty, or a database of no version and no
// tables (its log mode set). It is a new archive, not someone else's database.
struct HalfMadeRow {
  const char* name;
  const char* sql;  // run on the file; nullptr: the file is empty
};
void PrintTo(const HalfMadeRow& row, std::ostream* out) {
  *out << row.name;
}

class HalfMadeArchiveFile : public ArchiveFile, public testing::WithParamInterface<HalfMadeRow> {};

TEST_P(HalfMadeArchiveFile, IsMadeIntoAnArchive) {
  fs::create_directories(Path().parent_path());
  { std::ofstream(Path(), std::ios::binary); }
  if (GetParam().sql != nullptr) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->ArchiveDownload(OneMemo("Trip"), 5).Ok());
  EXPECT_EQ(archive->Count({"trip"}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HalfMadeArchiveFile,
    testing::Values(HalfMadeRow{"an_empty_file", nullptr},
                    HalfMadeRow{"a_log_mode_and_nothing_else", "PRAGMA journal_mode=WAL"},
                    HalfMadeRow{"a_version_0_and_nothing_else", "PRAGMA user_version=0"}),
    [](const testing::TestParamInfo<HalfMadeRow>& row) { return std::string(row.param.name); });

// Under SQLite, a file system that refuses what a test asks, once: the next write lock on an
// archive, or the next read of one place in it. It has no shared memory, so the archive keeps
// a rollback journal, whose locks all come through here.
class RefusingFiles {
 public:
  RefusingFiles() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "refusing";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  RefusingFiles(const RefusingFiles&) = delete;
  RefusingFiles& operator=(const RefusingFiles&) = delete;
  ~RefusingFiles() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  static void RefuseNextWriteLock() { refuseWriteLock_ = true; }
  static void RefuseNextRead(sqlite3_int64 offset) { refuseReadAt_ = offset; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool archive;
  };
  static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
  static bool Archive(sqlite3_file* file) { return reinterpret_cast<File*>(file)->archive; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags) {
    auto* self = reinterpret_cast<File*>(file);
    self->real = reinterpret_cast<sqlite3_file*>(self + 1);
    self->archive = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int opened = real_->xOpen(real_, name, self->real, flags, outFlags);
    self->base.pMethods = self->real->pMethods != nullptr ? &Methods : nullptr;
    return opened;
  }
  static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
  static int Read(sqlite3_file* f, void* data, int n, sqlite3_int64 at) {
    if (Archive(f) && refuseReadAt_ >= at && refuseReadAt_ < at + n) {
      refuseReadAt_ = -1;
      return SQLITE_IOERR_READ;
    }
    return Real(f)->pMethods->xRead(Real(f), data, n, at);
  }
  static int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    return Real(f)->pMethods->xWrite(Real(f), data, n, at);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
  }
  static int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
  static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
  }
  static int Lock(sqlite3_file* f, int level) {
    if (Archive(f) && level == SQLITE_LOCK_RESERVED && refuseWriteLock_) {
      refuseWriteLock_ = false;
      return SQLITE_IOERR_LOCK;
    }
    return Real(f)->pMethods->xLock(Real(f), level);
  }
  static int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
  }
  static int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
  }
  static int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
  }
  static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
  static int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
  }

  static constexpr sqlite3_io_methods Methods = {1,
                                                 Close,
                                                 Read,
                                                 Write,
                                                 Truncate,
                                                 Sync,
                                                 FileSize,
                                                 Lock,
                                                 Unlock,
                                                 CheckReservedLock,
                                                 FileControl,
                                                 SectorSize,
                                                 DeviceCharacteristics,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr};
  static inline sqlite3_vfs* real_ = nullptr;
  static inline bool refuseWriteLock_ = false;
  static inline sqlite3_int64 refuseReadAt_ = -1;
  sqlite3_vfs vfs_{};
};

// A write lock refused at the start of a unit of work: nothing of it is done, and the next
// open finds the file as it was. Done step by step outside a transaction, a creation or a
// migration cut short would leave a file no later open can use.
struct RefusedLockRow {
  const char* name;
  bool firstVersion;  // a file of the first version (else no file)
};
void PrintTo(const RefusedLockRow& row, std::ostream* out) {
  *out << row.name;
}

class RefusedWriteLock : public ArchiveFile, public testing::WithParamInterface<RefusedLockRow> {};

TEST_P(RefusedWriteLock, LeavesTheFileForTheNextOpen) {
  fs::create_directories(Path().parent_path());
  if (GetParam().firstVersion) {
    ASSERT_TRUE(MemoArchive::Open(Path()).Ok());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
    // The later versions' tables and triggers taken back: the first version's file.
    const char* back = R"sql(
PRAGMA journal_mode=DELETE;
DROP TABLE sync_folders;
DROP TABLE sync_pairings;
DROP TABLE sync_pending_deletes;
DROP TABLE sync_file_stamps;
DROP TABLE sync_file_versions;
DROP TRIGGER memo_listed_delete;
DROP TABLE memo_listed;
DROP TABLE memo_unindexed;
DROP TRIGGER memo_words_insert;
CREATE TRIGGER memo_words_insert AFTER INSERT ON memo BEGIN
  INSERT INTO memo_words(rowid, title_text, body_text)
    VALUES (new.id, new.title_text, new.body_text);
END;
INSERT INTO memo VALUES (1, 0, 1, 100, 5, 5, 1, NULL, 'Business', 'Business', 'Old pier',
  'Old pier', 'body', 'body');
PRAGMA user_version=1;
)sql";
    ASSERT_EQ(sqlite3_exec(db, back, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  const std::string before = Contents(Path());
  {
    RefusingFiles files;
    RefusingFiles::RefuseNextWriteLock();
    const Result<std::unique_ptr<MemoArchive>> refused = MemoArchive::Open(Path());
    ASSERT_FALSE(refused.Ok());
    EXPECT_NE(refused.Reason().find("cannot be written: disk I/O error"), std::string::npos)
        << refused.Reason();
  }
  EXPECT_TRUE(Contents(Path()) == before) << "the file was changed";
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->Count({"pier"}), GetParam().firstVersion ? 1 : 0);
  ASSERT_TRUE(archive->ArchiveDownload(OneMemo("New pier"), 6).Ok());
  EXPECT_EQ(archive->Count({"pier"}), GetParam().firstVersion ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedWriteLock,
    testing::Values(RefusedLockRow{"creating_a_new_file", false},
                    RefusedLockRow{"bringing_the_first_version_up_to_date", true}),
    [](const testing::TestParamInfo<RefusedLockRow>& row) { return std::string(row.param.name); });

// A download whose look for a memo in the archive fails: it stops there, and the memo is not
// taken for a new one (which would archive it twice).
TEST_F(ArchiveFile, ADownloadStopsAtAFailedStep) {
  fs::create_directories(Path().parent_path());
  RefusingFiles files;
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->ArchiveDownload(OneMemo("Harbour"), 1).Ok());
  // Another user's write makes the archive read the file again at its next transaction.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE memo SET record_id = 101", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The first page of the index a download looks memos up by.
  sqlite3_stmt* root = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT (rootpage - 1) * (SELECT page_size FROM pragma_page_size) FROM "
                     "sqlite_schema WHERE name = 'memo_content'",
                     -1, &root, nullptr);
  ASSERT_EQ(sqlite3_step(root), SQLITE_ROW);
  const sqlite3_int64 at = sqlite3_column_int64(root, 0);
  sqlite3_finalize(root);
  sqlite3_close(db);
  RefusingFiles::RefuseNextRead(at);

  const Result<ArchiveSummary> failed = archive->ArchiveDownload(OneMemo("Harbour"), 2);
  ASSERT_FALSE(failed.Ok());
  EXPECT_EQ(failed.Reason(), "a memo cannot be archived: disk I/O error");
  const Result<ArchiveSummary> again = archive->ArchiveDownload(OneMemo("Harbour"), 3);
  ASSERT_TRUE(again.Ok()) << again.Reason();
  EXPECT_EQ(again.Value().added, 0);
  EXPECT_EQ(archive->Count({}), 1);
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
                   "the archive cannot be read: no such table: memo"},
        RefusedRow{"walk_without_memos", NoMemos,
                   [](MemoArchive& a) {
                     return ReasonOf(a.Walk({}, false, [](const ArchivedMemo&) { return true; }));
                   },
                   "the archive cannot be read: no such table: memo"},
        RefusedRow{"search_walk_without_its_queue", NoQueue,
                   [](MemoArchive& a) {
                     return ReasonOf(
                         a.Walk({"harbour"}, true, [](const ArchivedMemo&) { return true; }));
                   },
                   "the archive cannot be read: no such table: memo_unindexed"},
        // A good folder that the archive cannot take: the archive's fault, not the folder's.
        RefusedRow{"import_without_memos", NoMemos,
                   [](MemoArchive& a) {
                     const std::filesystem::path out =
                         std::filesystem::temp_directory_path() /
                         ("orlisk-refused-import-" + std::to_string(getpid()));
                     std::filesystem::remove_all(out);
                     auto good = MemoArchive::OpenInMemory();
                     EXPECT_TRUE(good->ArchiveDownload(OneMemo("Pier"), 2).Ok());
                     EXPECT_TRUE(ExportArchive(*good, out).ok);
                     const FolderResult imported = ImportArchive(a, out);
                     std::filesystem::remove_all(out);
                     return imported.ok ? std::string("done")
                                        : imported.problem +
                                              (imported.archiveFault ? "" : " (not the archive)");
                   },
                   "a memo cannot be taken in: no such table: memo"}),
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
