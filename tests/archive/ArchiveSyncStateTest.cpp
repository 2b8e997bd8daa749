// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// What the archive keeps of synced folders: a folder's state comes back as it was stored, in
// order, across opens; a store replaces it whole or not at all; folders are kept apart; file
// versions are kept once with their exact bytes; a file of the version before takes the new
// tables with its memos untouched; and a row the archive never writes is a failure.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/MemoArchive.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

// Stores folder states, file stamps and file versions in an archive file and reads them back,
// often after closing and reopening it. States and stamps are stored under a folder's token,
// versions under their hash alone, so forgetting a folder leaves the versions. Some tests close
// the archive, change its file with plain SQL and open it again: to take it back to schema 3, to
// damage a row, or to plant a trigger that stops a store midway. The builders of states and stamps
// supply both what is stored and what is expected back.
SyncPairing Pairing(std::vector<std::uint32_t> recordIds, std::string title, std::string path) {
  SyncPairing pairing;
  pairing.recordIds = std::move(recordIds);
  pairing.category = 2;
  pairing.title = std::move(title);
  pairing.organizerHash = "sha256:" + std::string(64, 'a');
  pairing.path = std::move(path);
  pairing.fileHash = "sha256:" + std::string(64, 'b');
  return pairing;
}

// The state that most tests start from. The damage rows find their targets by the titles "Trip"
// and "Harbour fees" and expect this folder path in the failure, so a change here has to be made
// there too.
SyncFolderState TripState() {
  SyncFolderState state;
  state.folderPath = "/home/user/Memos";
  state.pairings = {Pairing({12}, "Trip", "Personal/Trip.txt"),
                    Pairing({40, 41, 42}, "Harbour fees", "Business/Harbour fees.txt")};
  state.pendingDeletes = {{77, "Harbour fees  1 of 2"}};
  return state;
}

// The two times differ in their nanoseconds, so a store that rounded or swapped them would not
// compare equal. Both are also too large for a double to hold exactly.
FileStamp Stamp(std::string path, std::int64_t size) {
  return {std::move(path), size, 1767225600123456789, 1767225600987654321, 1234567, "sha256:c"};
}

// Uses a file and not an in-memory archive, because these tests reopen it and change it from
// outside.
class ArchiveSyncState : public testing::Test {
 protected:
  void SetUp() override {
    // For a parameterized test the name contains a slash, which makes this a nested path;
    // create_directories makes the levels that are missing.
    folder_ =
        fs::temp_directory_path() / ("orlisk-sync-state-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Path() const { return folder_ / "archive.sqlite"; }
  // The archive at Path(); nullptr, with the reason said, when it cannot be opened.
  std::unique_ptr<MemoArchive> Open() const {
    Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(Path());
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value. Callers
    // therefore check for nullptr before they go on.
    EXPECT_TRUE(opened.Ok()) << opened.Reason();
    // The result is moved from because a unique_ptr cannot be copied out of it.
    return opened ? std::move(opened).Value() : nullptr;
  }
  // Runs sql on the file past the archive (closed meanwhile): what another program could do.
  void ExecOnFile(const char* sql) const {
    // Opens a connection of its own. The caller lets its archive go out of scope first, so the
    // change is made between two opens.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Reads a state that has to be there. When it is missing or the read fails, that is reported
  // here and an empty state is returned, so the caller's comparison runs without touching an
  // absent value.
  static SyncFolderState Loaded(MemoArchive& archive, std::string_view token) {
    const Result<std::optional<SyncFolderState>> state = archive.SyncFolder(token);
    EXPECT_TRUE(state.Ok()) << state.Reason();
    EXPECT_TRUE(state.Ok() && state.Value().has_value()) << "no state under " << token;
    return state.Ok() && state.Value() ? *state.Value() : SyncFolderState{};
  }
  fs::path folder_;
};

struct RoundTripRow {
  const char* name;
  SyncFolderState state;
};
void PrintTo(const RoundTripRow& row, std::ostream* out) {
  *out << row.name;
}

// Takes the file and its helpers from the fixture and adds the row as a parameter.
class StateRoundTrip : public ArchiveSyncState, public testing::WithParamInterface<RoundTripRow> {};

// Stored and read back from the file after a reopen, the state is the one stored: pairings and
// record IDs in their order, every text byte for byte.
TEST_P(StateRoundTrip, ComesBackAsStored) {
  {
    // The block destroys this archive before the next Open, so what is read below comes from the
    // file and not from memory.
    auto archive = Open();
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->StoreSyncFolder("token-1", GetParam().state).Ok());
  }
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(Loaded(*archive, "token-1"), GetParam().state);
  // The state's folder path leads back to the token as well.
  EXPECT_EQ(archive->SyncTokenOfPath(GetParam().state.folderPath),
            std::optional<std::string>("token-1"));
  EXPECT_TRUE(archive->Check().Ok());
}

SyncFolderState Ordered() {
  SyncFolderState state;
  state.folderPath = "/srv/memos";
  // Neither by path nor by title nor by record ID: the order stored is the order kept.
  state.pairings = {Pairing({9, 3, 7}, "Zebra", "B/Zebra.txt"),
                    Pairing({1}, "Apple", "C/Apple.txt"), Pairing({5, 2}, "Mango", "A/Mango.txt")};
  // The deletes are out of order by record ID and by title too.
  state.pendingDeletes = {{30, "c"}, {10, "a"}, {20, "b"}};
  return state;
}

SyncFolderState Utf8Texts() {
  SyncFolderState state;
  state.folderPath = "/home/jürgen/Notizen – 2027";
  state.pairings = {Pairing({3}, "Café “Zur Post”", "Persönlich/Café “Zur Post”.txt")};
  // The one state here whose pairing names a conflict copy.
  state.pairings[0].conflictCopy = "Persönlich/Café “Zur Post” (organizer 20270104-131500).txt";
  state.pendingDeletes = {{8, "Übersicht €  2 of 3"}};
  return state;
}

// 4294967295 is the highest 32-bit record ID and 255 the highest 8-bit category. Storing the
// highest ID through a signed 32-bit type would turn it into -1. The pending delete without a
// title checks that empty text comes back as empty text.
SyncFolderState AtTheBounds() {
  SyncFolderState state;
  state.folderPath = "/m";
  state.pairings = {Pairing({0, 4294967295U}, "Edges", "Unfiled/Edges.txt")};
  state.pairings[0].category = 255;
  state.pendingDeletes = {{4294967295U, ""}, {0, "zero"}};
  return state;
}

// Record IDs are stored as text with commas between them, so a pairing without any has an empty
// list there. That has to read back as no IDs, unlike the empty numbers that the damage rows below
// expect to be refused.
SyncFolderState NoRecordIds() {
  SyncFolderState state;
  state.folderPath = "/m";
  state.pairings = {Pairing({}, "Not sent", "Unfiled/Not sent.txt")};
  return state;
}

// A stored state with nothing in it differs from no state at all: Loaded insists that there is a
// value.
SyncFolderState NothingPaired() {
  SyncFolderState state;
  state.folderPath = "/empty/folder";
  return state;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StateRoundTrip,
    testing::Values(RoundTripRow{"two_pairings_and_a_pending_delete", TripState()},
                    RoundTripRow{"the_order_of_pairings_record_ids_and_deletes", Ordered()},
                    RoundTripRow{"utf8_titles_paths_and_a_conflict_copy", Utf8Texts()},
                    RoundTripRow{"record_ids_and_category_at_their_bounds", AtTheBounds()},
                    RoundTripRow{"a_pairing_without_record_ids", NoRecordIds()},
                    RoundTripRow{"nothing_paired", NothingPaired()}),
    [](const testing::TestParamInfo<RoundTripRow>& row) { return std::string(row.param.name); });

TEST_F(ArchiveSyncState, AStoreReplacesTheWholeState) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  // A token that was not stored is a success without a value, not a failure.
  EXPECT_EQ(archive->SyncFolder("token-1"), std::optional<SyncFolderState>());
  // Ordered has three pairings and three pending deletes, the state after it two pairings and no
  // deletes. Rows left from the first store would make the comparison fail.
  ASSERT_TRUE(archive->StoreSyncFolder("token-1", Ordered()).Ok());
  SyncFolderState moved = TripState();
  moved.folderPath = "/media/stick/Memos";
  moved.pendingDeletes.clear();
  ASSERT_TRUE(archive->StoreSyncFolder("token-1", moved).Ok());
  EXPECT_EQ(Loaded(*archive, "token-1"), moved);
  // The folder moved: its old place knows it no more.
  EXPECT_EQ(archive->SyncTokenOfPath("/srv/memos"), std::optional<std::string>());
  EXPECT_EQ(archive->SyncTokenOfPath("/media/stick/Memos"), std::optional<std::string>("token-1"));
  // Replacing by an empty state has to remove the old pairings as well.
  ASSERT_TRUE(archive->StoreSyncFolder("token-1", NothingPaired()).Ok());
  EXPECT_EQ(Loaded(*archive, "token-1"), NothingPaired());
}

TEST_F(ArchiveSyncState, TwoFoldersAreKeptApartAndForgottenOneByOne) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  // One memo and, further down, one file version are put in so that the end of the test can show
  // that forgetting a folder touches neither.
  ASSERT_TRUE(archive->ArchiveDownload({{{100, 1, "Kept", "body", "Business"}}, true}, 5).Ok());
  ASSERT_TRUE(archive->StoreSyncFolder("token-1", TripState()).Ok());
  ASSERT_TRUE(archive->StoreSyncFolder("token-2", Ordered()).Ok());
  ASSERT_TRUE(archive->StoreSyncFileStamps("token-1", {Stamp("Personal/Trip.txt", 10)}).Ok());
  ASSERT_TRUE(archive->StoreSyncFileStamps("token-2", {Stamp("A/Mango.txt", 20)}).Ok());
  ASSERT_TRUE(
      archive->KeepFileVersions({{"sha256:trip", "to the harbour", "Personal/Trip.txt"}}, 6).Ok());
  // A store of one folder leaves the other as it was.
  ASSERT_TRUE(archive->StoreSyncFolder("token-2", Utf8Texts()).Ok());
  // Storing no stamps clears the stamps of token-2 and leaves those of token-1.
  ASSERT_TRUE(archive->StoreSyncFileStamps("token-2", {}).Ok());
  EXPECT_EQ(Loaded(*archive, "token-1"), TripState());
  EXPECT_EQ(archive->SyncFileStamps("token-1"),
            std::vector<FileStamp>{Stamp("Personal/Trip.txt", 10)});
  EXPECT_EQ(Loaded(*archive, "token-2"), Utf8Texts());
  EXPECT_EQ(archive->SyncFileStamps("token-2"), std::vector<FileStamp>{});

  ASSERT_TRUE(archive->ForgetSyncFolder("token-1").Ok());
  // State, path and stamps of the forgotten folder are all gone, each read giving an empty answer
  // and not a failure.
  EXPECT_EQ(archive->SyncFolder("token-1"), std::optional<SyncFolderState>());
  EXPECT_EQ(archive->SyncTokenOfPath(TripState().folderPath), std::optional<std::string>());
  EXPECT_EQ(archive->SyncFileStamps("token-1"), std::vector<FileStamp>{});
  EXPECT_EQ(Loaded(*archive, "token-2"), Utf8Texts());
  // Forgetting a folder loses no file version and no memo.
  EXPECT_EQ(archive->KeptFileVersion("sha256:trip"), std::optional<std::string>("to the harbour"));
  EXPECT_EQ(archive->Count({}), 1);
  // Nor is a folder never synced any failure to forget.
  EXPECT_TRUE(archive->ForgetSyncFolder("token-3").Ok());
}

// The folder last synced at a path is the one of the last store there; a path is matched
// whole and exactly.
TEST_F(ArchiveSyncState, APathGivesTheTokenLastStoredThere) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  // One state, stored under two tokens, makes both claim the same path.
  SyncFolderState state = NothingPaired();
  state.folderPath = "/home/user/Memos";
  ASSERT_TRUE(archive->StoreSyncFolder("old-marker", state).Ok());
  ASSERT_TRUE(archive->StoreSyncFolder("new-marker", state).Ok());
  EXPECT_EQ(archive->SyncTokenOfPath("/home/user/Memos"), std::optional<std::string>("new-marker"));
  // Storing the older token again gives the path back to it. What counts is the latest store, not
  // which token was stored first or is new.
  ASSERT_TRUE(archive->StoreSyncFolder("old-marker", state).Ok());
  EXPECT_EQ(archive->SyncTokenOfPath("/home/user/Memos"), std::optional<std::string>("old-marker"));
  // Near misses: a trailing slash, another letter case, the parent folder, the empty path, and a
  // path with quotes that would match every row if it were pasted into SQL as text.
  for (const char* other :
       {"/home/user/Memos/", "/home/user/memos", "/home/user", "", "/home/user/Memos' OR '1'='1"}) {
    EXPECT_EQ(archive->SyncTokenOfPath(other), std::optional<std::string>()) << other;
  }
  // A token is a value like any other, quotes and all.
  ASSERT_TRUE(archive->StoreSyncFolder("it's; DROP TABLE memo; --", TripState()).Ok());
  EXPECT_EQ(Loaded(*archive, "it's; DROP TABLE memo; --"), TripState());
  // The part of the token before its semicolon is a different token.
  EXPECT_EQ(archive->SyncFolder("it's"), std::optional<SyncFolderState>());
}

TEST_F(ArchiveSyncState, FileStampsComeBackInPathOrderAndAreReplaced) {
  std::vector<FileStamp> stamps = {Stamp("b/Zebra.txt", 1), Stamp("Ä/Straße.txt", 0),
                                   Stamp("a/Apple.txt", 2)};
  // Before 1970, and an inode past the highest signed number.
  stamps[1].modifiedNs = -1;
  // The lowest 64-bit time, to go with the highest size and the highest inode.
  stamps[1].changedNs = INT64_MIN;
  // SQLite integers are signed 64-bit, so this value lies outside their range as a number and
  // still has to come back unchanged.
  stamps[1].inode = UINT64_MAX;
  stamps[2].size = INT64_MAX;
  {
    auto archive = Open();
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->StoreSyncFileStamps("token-1", stamps).Ok());
  }
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  // The order is by the bytes of the path: "a/" before "b/", and "Ä/" last because its UTF-8 form
  // starts with 0xC3, above the ASCII letters.
  EXPECT_EQ(archive->SyncFileStamps("token-1"),
            (std::vector<FileStamp>{stamps[2], stamps[0], stamps[1]}));
  // A single new stamp replaces all three, none of which it shares a path with.
  ASSERT_TRUE(archive->StoreSyncFileStamps("token-1", {Stamp("c/Cherry.txt", 3)}).Ok());
  EXPECT_EQ(archive->SyncFileStamps("token-1"), std::vector<FileStamp>{Stamp("c/Cherry.txt", 3)});
  EXPECT_EQ(archive->SyncFileStamps("unknown"), std::vector<FileStamp>{});
}

// A folder of many files: all its stamps in one store.
TEST_F(ArchiveSyncState, TenThousandStampsStoreAndComeBack) {
  std::vector<FileStamp> stamps;
  for (int i = 0; i < 10000; ++i) {
    // Padding to five digits, as in "Notes/00042.txt", makes the order by path the order of the
    // numbers, so the vector itself is the expected answer.
    std::string number = std::to_string(i);
    stamps.push_back(Stamp("Notes/" + std::string(5 - number.size(), '0') + number + ".txt", i));
  }
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->StoreSyncFileStamps("token-1", stamps).Ok());
  // The second store meets 10000 rows with the same paths. A path given twice in one store is
  // refused, so this checks that the old rows do not count as duplicates of the new.
  ASSERT_TRUE(archive->StoreSyncFileStamps("token-1", stamps).Ok());
  EXPECT_EQ(archive->SyncFileStamps("token-1"), stamps);
}

TEST_F(ArchiveSyncState, FileVersionsAreKeptOnceWithTheirExactBytes) {
  // The length is given because the bytes begin with a NUL, at which a plain literal would end.
  // NULs, a line break and bytes that are not UTF-8 all have to survive.
  const std::string binary("\0\x01\xff\r\n\0tail\x80", 11);
  {
    auto archive = Open();
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive
                    ->KeepFileVersions({{"sha256:binary", binary, "Unfiled/Odd.txt"},
                                        {"sha256:empty", "", "Unfiled/Empty.txt"},
                                        {"sha256:text", "Grüße\r\n", "Personal/Grüße.txt"}},
                                       100)
                    .Ok());
    // Kept already: the first bytes stay, whatever a later call brings under the hash.
    ASSERT_TRUE(archive
                    ->KeepFileVersions({{"sha256:binary", "other", "Unfiled/Other.txt"},
                                        {"sha256:late", "late", "Unfiled/Late.txt"}},
                                       200)
                    .Ok());
  }
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->KeptFileVersion("sha256:binary"), std::optional<std::string>(binary));
  // An empty file that was kept gives empty text; the hash that was not kept, below, gives no
  // value.
  EXPECT_EQ(archive->KeptFileVersion("sha256:empty"), std::optional<std::string>(""));
  EXPECT_EQ(archive->KeptFileVersion("sha256:text"), std::optional<std::string>("Grüße\r\n"));
  EXPECT_EQ(archive->KeptFileVersion("sha256:late"), std::optional<std::string>("late"));
  EXPECT_EQ(archive->KeptFileVersion("sha256:none"), std::optional<std::string>());
  // The answer is sorted and free of repeats: "sha256:text" is asked for twice and comes once, and
  // the hash that was not kept is left out.
  EXPECT_EQ(archive->KeptFileHashes(
                {"sha256:text", "sha256:none", "sha256:binary", "sha256:text", "sha256:empty"}),
            (std::vector<std::string>{"sha256:binary", "sha256:empty", "sha256:text"}));
  // Asking for nothing gives nothing, without a failure.
  EXPECT_EQ(archive->KeptFileHashes({}), std::vector<std::string>{});
}

// As the sync asks: a few hundred hashes of a folder at once, some kept and some not.
TEST_F(ArchiveSyncState, KeptHashesAnswerForAFolderAtOnce) {
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  std::vector<FileVersion> versions;
  std::vector<std::string> asked;
  std::vector<std::string> kept;
  for (int i = 0; i < 600; ++i) {
    // Starting at 100000 gives every number six digits, so the hashes are built in sorted order
    // and kept matches the answer's order as it stands.
    const std::string hash = "sha256:" + std::to_string(100000 + i);
    asked.push_back(hash);
    // Every third hash is kept, 200 of the 600.
    if (i % 3 == 0) {
      versions.push_back({hash, "bytes " + std::to_string(i), "Notes/" + std::to_string(i)});
      kept.push_back(hash);
    }
  }
  ASSERT_TRUE(archive->KeepFileVersions(versions, 5).Ok());
  EXPECT_EQ(archive->KeptFileHashes(asked), kept);
}

// A file of the version before: its memos, their words and the last listing are as they were,
// and the sync's tables are there, empty and usable.
TEST_F(ArchiveSyncState, AFileOfTheThirdVersionIsBroughtUpToDate) {
  std::vector<ArchivedMemo> before;
  {
    auto archive = Open();
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive
                    ->ArchiveDownload({{{100, 1, "Old pier", "body", "Business"},
                                        {101, 2, "Caf\xe9", "the \x80 price", "Personal"}},
                                       true},
                                      5)
                    .Ok());
    // Incomplete, so New pier is in the archive but not in the last listing. That makes the
    // listing differ from the set of all memos when it is checked after the upgrade.
    ASSERT_TRUE(
        archive->ArchiveDownload({{{102, 1, "New pier", "body", "Business"}}, false}, 6).Ok());
    // Taken while the archive is still open, as the measure for what the upgrade has to leave
    // alone.
    before = archive->All().Value();
  }
  ASSERT_EQ(before.size(), 3U);
  // The fourth version taken back: the file as the version before wrote it.
  ExecOnFile(R"sql(
DROP TABLE sync_folders;
DROP TABLE sync_pairings;
DROP TABLE sync_pending_deletes;
DROP TABLE sync_file_stamps;
DROP TABLE sync_file_versions;
PRAGMA user_version=3;
)sql");

  // Opening the file is what upgrades it; no other call is needed.
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->All(), before);
  // Both pier memos are found, so the search words came through as well as the rows.
  EXPECT_EQ(archive->Count({"pier"}), 2);
  // The two memos of the complete download, without the third.
  EXPECT_EQ(archive->IdsListedLast(), (std::vector<int64_t>{before[0].id, before[1].id}));
  // The tables are new and empty: each read answers with nothing instead of failing for want of a
  // table. The stores after these reads then show that the tables take rows.
  EXPECT_EQ(archive->SyncTokenOfPath("/home/user/Memos"), std::optional<std::string>());
  EXPECT_EQ(archive->SyncFolder("token-1"), std::optional<SyncFolderState>());
  EXPECT_EQ(archive->SyncFileStamps("token-1"), std::vector<FileStamp>{});
  EXPECT_EQ(archive->KeptFileHashes({"sha256:a"}), std::vector<std::string>{});
  ASSERT_TRUE(archive->StoreSyncFolder("token-1", TripState()).Ok());
  ASSERT_TRUE(archive->StoreSyncFileStamps("token-1", {Stamp("Personal/Trip.txt", 1)}).Ok());
  ASSERT_TRUE(archive->KeepFileVersions({{"sha256:a", "a", "Personal/Trip.txt"}}, 7).Ok());
  EXPECT_EQ(Loaded(*archive, "token-1"), TripState());
  EXPECT_EQ(archive->KeptFileHashes({"sha256:a"}), std::vector<std::string>{"sha256:a"});
  EXPECT_TRUE(archive->Check().Ok());
  // Closes the archive before the file is opened directly below.
  archive.reset();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* version = nullptr;
  // Reads the version from the file itself, to show that the upgrade recorded it there and the
  // next open finds a current file.
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), MemoArchive::SchemaVersion);
  sqlite3_finalize(version);
  sqlite3_close(db);
}

struct DamagedRow {
  const char* name;
  const char* damage;  // SQL run on a file holding TripState() under token-1
  const char* found;   // what the failure shows of it
};
void PrintTo(const DamagedRow& row, std::ostream* out) {
  *out << row.name;
}

class DamagedSyncState : public ArchiveSyncState, public testing::WithParamInterface<DamagedRow> {};

// A row the archive never writes is no state to sync by: the read fails, saying so, and the
// file is left as it is for the user to see to.
TEST_P(DamagedSyncState, IsAFailureOfTheArchive) {
  {
    auto archive = Open();
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->StoreSyncFolder("token-1", TripState()).Ok());
  }
  // The archive was closed at the end of the block above, so the damage is done to the file at
  // rest.
  ExecOnFile(GetParam().damage);
  // Opening still succeeds with a damaged row in the file; the failure comes when the state is
  // read.
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  const Result<std::optional<SyncFolderState>> state = archive->SyncFolder("token-1");
  ASSERT_FALSE(state.Ok());
  EXPECT_EQ(state.Kind(), ErrorKind::Archive);
  EXPECT_NE(state.Reason().find("the archive's sync state is damaged"), std::string::npos)
      << state.Reason();
  // Besides the general wording, the reason has to show the damaged value and, below, the folder
  // it belongs to.
  EXPECT_NE(state.Reason().find(GetParam().found), std::string::npos) << state.Reason();
  EXPECT_NE(state.Reason().find("/home/user/Memos"), std::string::npos) << state.Reason();
}

// Adjacent string literals are joined by the compiler, so value has to be a literal, with the SQL
// quotes inside it. The row changed is the second pairing, after one that still reads well.
#define SET_RECORD_IDS(value) \
  "UPDATE sync_pairings SET record_ids = " value " WHERE title = 'Harbour fees'"

// Record IDs are accepted in the one form that the archive writes: plain decimal numbers with
// single commas between them. "040" would parse as 40 and is refused all the same. 4294967296 is
// one past the highest 32-bit number, and the longer one overflows 64 bits too. A reader that
// stopped at the NUL would take the part before it for a good list. The category 1099511627776 is
// 2 to the 40th, which cut down to 32 bits would be 0 and look valid.
INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedSyncState,
    testing::Values(
        DamagedRow{"an_empty_number", SET_RECORD_IDS("'40,,42'"), "\"40,,42\""},
        DamagedRow{"a_trailing_comma", SET_RECORD_IDS("'40,41,'"), "\"40,41,\""},
        DamagedRow{"a_leading_comma", SET_RECORD_IDS("',40'"), "\",40\""},
        DamagedRow{"only_a_comma", SET_RECORD_IDS("','"), "\",\""},
        DamagedRow{"a_negative_number", SET_RECORD_IDS("'-1'"), "\"-1\""},
        DamagedRow{"a_plus_sign", SET_RECORD_IDS("'+40'"), "\"+40\""},
        DamagedRow{"a_space", SET_RECORD_IDS("'40, 41'"), "\"40, 41\""},
        DamagedRow{"a_leading_zero", SET_RECORD_IDS("'040'"), "\"040\""},
        DamagedRow{"one_past_the_highest_record_id", SET_RECORD_IDS("'4294967296'"),
                   "\"4294967296\""},
        DamagedRow{"a_number_past_any_integer", SET_RECORD_IDS("'99999999999999999999999'"),
                   "\"99999999999999999999999\""},
        DamagedRow{"another_separator", SET_RECORD_IDS("'40;41'"), "\"40;41\""},
        DamagedRow{"a_word", SET_RECORD_IDS("'forty'"), "\"forty\""},
        DamagedRow{"a_nul_inside", SET_RECORD_IDS("CAST(X'34300034' AS TEXT)"), "record IDs"},
        DamagedRow{"a_category_past_int",
                   "UPDATE sync_pairings SET category = 1099511627776 WHERE title = 'Trip'",
                   "category 1099511627776"},
        DamagedRow{"a_negative_record_to_delete", "UPDATE sync_pending_deletes SET record_id = -1",
                   "record ID -1"},
        DamagedRow{"a_record_to_delete_past_the_highest",
                   "UPDATE sync_pending_deletes SET record_id = 4294967296",
                   "record ID 4294967296"}),
    [](const testing::TestParamInfo<DamagedRow>& row) { return std::string(row.param.name); });

#undef SET_RECORD_IDS

struct RefusedRow {
  const char* name;
  const char* refusal;  // SQL run on the file first: what makes a step of the store fail
  // The store to attempt on the reopened archive; it is expected to fail.
  std::function<Status(MemoArchive&)> store;
};
void PrintTo(const RefusedRow& row, std::ostream* out) {
  *out << row.name;
}

class RefusedStore : public ArchiveSyncState, public testing::WithParamInterface<RefusedRow> {};

// A store whose step fails past its first row stores nothing: what was there stays whole.
TEST_P(RefusedStore, LeavesWhatWasThere) {
  // What the file holds beforehand, and what has to be there unchanged after the failed store.
  const std::vector<FileStamp> stamps = {Stamp("Personal/Trip.txt", 1)};
  {
    // All three kinds of data are stored first, so the checks after the failure cover the kinds
    // that the row did not touch as well.
    auto archive = Open();
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->StoreSyncFolder("token-1", TripState()).Ok());
    ASSERT_TRUE(archive->StoreSyncFileStamps("token-1", stamps).Ok());
    ASSERT_TRUE(archive->KeepFileVersions({{"sha256:a", "a", "A.txt"}}, 1).Ok());
  }
  // A trigger is part of the database file, so the archive opened next runs into it.
  ExecOnFile(GetParam().refusal);
  auto archive = Open();
  ASSERT_NE(archive, nullptr);
  const Status stored = GetParam().store(*archive);
  ASSERT_FALSE(stored.Ok());
  // A refusal by the database is reported as a failure of the archive, the same kind as a damaged
  // state.
  EXPECT_EQ(stored.Kind(), ErrorKind::Archive);
  EXPECT_EQ(Loaded(*archive, "token-1"), TripState());
  EXPECT_EQ(archive->SyncTokenOfPath(TripState().folderPath),
            std::optional<std::string>("token-1"));
  EXPECT_EQ(archive->SyncFileStamps("token-1"), stamps);
  // Asks for all the hashes involved: "sha256:b" went in before the step that failed, so its
  // absence shows that the earlier step was undone too.
  EXPECT_EQ(archive->KeptFileHashes({"sha256:a", "sha256:b", "sha256:c"}),
            std::vector<std::string>{"sha256:a"});
}

// Each store gets past at least one row before it fails. RAISE(ABORT) undoes just the statement
// that hit the trigger and leaves the transaction open, so the rows written before it go away only
// if the archive rolls back the whole store. The stamps need no trigger, since the path that comes
// twice fails by itself; "SELECT 1" is there because the test runs some SQL for each row.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedStore,
    testing::Values(
        RefusedRow{"a_folder_state_at_its_last_pending_delete",
                   "CREATE TRIGGER refuse BEFORE INSERT ON sync_pending_deletes "
                   "WHEN new.title = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                   [](MemoArchive& archive) {
                     // Ordered differs from the stored state in path, pairings and deletes, so any
                     // part of it left behind would show.
                     SyncFolderState state = Ordered();
                     // Added last, so the three deletes before it are accepted and the trigger
                     // stops the fourth.
                     state.pendingDeletes.push_back({99, "refused"});
                     return archive.StoreSyncFolder("token-1", state);
                   }},
        RefusedRow{"stamps_with_one_path_twice", "SELECT 1",
                   [](MemoArchive& archive) {
                     // The repeated path comes third, after two stamps that could be stored.
                     return archive.StoreSyncFileStamps(
                         "token-1",
                         {Stamp("Two.txt", 1), Stamp("Other.txt", 2), Stamp("Two.txt", 3)});
                   }},
        RefusedRow{"file_versions_at_their_last",
                   "CREATE TRIGGER refuse BEFORE INSERT ON sync_file_versions "
                   "WHEN new.hash = 'sha256:c' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                   [](MemoArchive& archive) {
                     // The trigger lets "sha256:b" in and refuses "sha256:c".
                     return archive.KeepFileVersions(
                         {{"sha256:b", "b", "B.txt"}, {"sha256:c", "c", "C.txt"}}, 2);
                   }}),
    [](const testing::TestParamInfo<RefusedRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orlisk
