// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Sync against organizer-sim over a pseudo-terminal, with a real folder and a real archive file:
// each case is synced, checked on both sides, and synced again, which must do nothing. Edits on
// the organizer are made in its store while it is off, as a person edits a memo on the device:
// same record, new text.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "archive/MemoArchive.h"
#include "sim/SimStore.h"
#include "support/FileBytes.h"
#include "sync/ContentHash.h"
#include "sync/FolderSync.h"
#include "sync/SyncFolder.h"
#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

namespace fs = std::filesystem;
using sync::SyncReport;

const std::vector<std::string> Categories = {"--categories", "Work,Home,Trips,D,E,F,G,H"};

class SyncTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    if (IsSkipped()) {
      return;
    }
    StartSimulator(Categories);
    Result<std::unique_ptr<MemoArchive>> archive = MemoArchive::Open(Folder() / "archive.sqlite");
    ASSERT_TRUE(archive.Ok()) << archive.Reason();
    archive_ = std::move(archive.Value());
  }

  fs::path Dir() const { return Folder() / "notes"; }

  SyncReport Sync(bool dryRun = false, bool force = false, bool resync = false) {
    sync::SyncRequest request;
    request.folder = Dir();
    request.dryRun = dryRun;
    request.force = force;
    request.resync = resync;
    request.stamp = stamp_;
    request.now = 1798000000 + ++syncs_;
    SyncReport report;
    report.outcome = Failure{ErrorKind::Unreachable, "the session did not open"};
    if (link_.sessions.OpenLinkSession(SimPort)) {
      report = sync::FolderSync(link_, *archive_, Folder() / "archive.lock").Run(request);
    }
    link_.sessions.CloseLinkSession();
    return report;
  }

  // Syncs, expecting it done, then again, expecting nothing to do.
  SyncReport SyncTwice() {
    SyncReport first = Sync();
    EXPECT_TRUE(first.outcome.Ok()) << first.outcome.Reason();
    const SyncReport second = Sync();
    EXPECT_TRUE(second.outcome.Ok()) << second.outcome.Reason();
    EXPECT_EQ(sync::Describe(second.plan), "") << "a second sync planned work";
    return first;
  }

  // Memos stored through the link, each in category; their first record IDs.
  std::vector<int32_t> Store(const std::vector<std::pair<std::string, std::string>>& memos,
                             int16_t category) {
    std::vector<int32_t> ids;
    EXPECT_TRUE(link_.sessions.OpenLinkSession(SimPort));
    for (const auto& [title, body] : memos) {
      EXPECT_TRUE(
          link_.upload.SendMemo(std::string_view(title), std::string_view(body), category).Ok());
      ids.push_back(link_.upload.StoredParts().at(0).recordId);
    }
    link_.sessions.CloseLinkSession();
    return ids;
  }

  // The store changed while the organizer is off: a person at the device.
  void OnDevice(const std::function<void(sim::StoreState&)>& change) {
    (void)StopSimulator();
    {
      sim::SimStore store(StorePath());
      ASSERT_TRUE(store.Load().Ok());
      sim::StoreState state = store.State();
      change(state);
      ASSERT_TRUE(store.Commit(std::move(state)).Ok());
    }
    StartSimulator(Categories);
  }

  // Every memo on the organizer: title and body (8-bit) by record ID.
  std::map<int32_t, std::pair<std::string, std::string>> Held() {
    sim::SimStore store(StorePath());
    std::map<int32_t, std::pair<std::string, std::string>> held;
    if (!store.Load().Ok()) {
      ADD_FAILURE() << "store unreadable";
      return held;
    }
    for (const auto& [id, memo] : store.State().memos) {
      if (memo.state == 0) {
        held[id] = {memo.title, memo.body};
      }
    }
    return held;
  }

  // Every file of the folder but the hidden ones: its contents by relative path.
  std::map<std::string, std::string> Files() const { return FolderFiles(Dir()); }

  std::unique_ptr<MemoArchive> archive_;
  int syncs_ = 0;
  // The local time of the next sync, in conflict copies' names.
  std::string stamp_ = "20270104-120000";
};

TEST_F(SyncTest, FirstSyncCopiesEachSideToTheOtherAndTheNextDoesNothing) {
  Store({{"Trip", "Pack the tent\r\n"}, {"Call", "Anna"}}, 2);
  WriteWhole(Dir() / "Work" / "Plan.txt", "Ship it\r\n");
  SyncTwice();
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"Trips/Trip.txt", "Pack the tent\r\n"},
                                                         {"Trips/Call.txt", "Anna"},
                                                         {"Work/Plan.txt", "Ship it\r\n"}}));
  std::multiset<std::string> held;
  for (const auto& [id, memo] : Held()) {
    held.insert(memo.first + "|" + memo.second);
  }
  EXPECT_EQ(held, (std::multiset<std::string>{"Trip|Pack the tent\r\n", "Call|Anna",
                                              "Plan|Ship it\r\n"}));
  EXPECT_TRUE(fs::exists(Dir() / ".orlisk-sync"));
}

TEST_F(SyncTest, AnEditOnEitherSideReachesTheOther) {
  const int32_t trip = Store({{"Trip", "tent"}}, 2).front();
  Store({{"Call", "Anna"}}, 1);
  SyncTwice();
  WriteWhole(Dir() / "Home" / "Call.txt", "Anna and Ben");
  OnDevice([&](sim::StoreState& state) { state.memos.at(trip).body = "tent, stove"; });
  SyncTwice();
  EXPECT_EQ(Files().at("Trips/Trip.txt"), "tent, stove");
  std::map<std::string, std::string> byTitle;
  for (const auto& [id, memo] : Held()) {
    byTitle[memo.first] = memo.second;
  }
  EXPECT_EQ(byTitle, (std::map<std::string, std::string>{{"Trip", "tent, stove"},
                                                         {"Call", "Anna and Ben"}}));
}

TEST_F(SyncTest, BothEditedIsAConflictThatLosesNeitherText) {
  const int32_t trip = Store({{"Trip", "tent"}}, 2).front();
  SyncTwice();
  WriteWhole(Dir() / "Trips" / "Trip.txt", "tent (file)");
  OnDevice([&](sim::StoreState& state) { state.memos.at(trip).body = "tent (organizer)"; });
  const SyncReport conflict = Sync();
  ASSERT_TRUE(conflict.outcome.Ok()) << conflict.outcome.Reason();
  EXPECT_EQ(conflict.conflicts, 1U);
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                         {"Trips/Trip.txt", "tent (file)"},
                         {"Trips/Trip.sync-conflict-20270104-120000.txt", "tent (organizer)"}}));
  EXPECT_EQ(Held().at(trip).second, "tent (organizer)");
  // Synced again, the conflict stays as it is; the copy deleted, the file's text goes.
  EXPECT_EQ(Sync().conflicts, 1U);
  EXPECT_EQ(Held().at(trip).second, "tent (organizer)");
  fs::remove(Dir() / "Trips" / "Trip.sync-conflict-20270104-120000.txt");
  SyncTwice();
  ASSERT_EQ(Held().size(), 1U);
  EXPECT_EQ(Held().begin()->second.second, "tent (file)");
}

// The file's text of a conflict left open never reached the organizer: the organizer's text
// changed again is a conflict again, with a copy of its own, and the file keeps its text.
TEST_F(SyncTest, AConflictLeftOpenIsAConflictAgainWhenTheOrganizerChangesAgain) {
  const int32_t trip = Store({{"Trip", "tent"}}, 2).front();
  SyncTwice();
  WriteWhole(Dir() / "Trips" / "Trip.txt", "tent (file)");
  OnDevice([&](sim::StoreState& state) { state.memos.at(trip).body = "tent (organizer)"; });
  ASSERT_EQ(Sync().conflicts, 1U);
  OnDevice([&](sim::StoreState& state) { state.memos.at(trip).body = "tent (organizer 2)"; });
  stamp_ = "20270104-130000";
  const SyncReport again = Sync();
  ASSERT_TRUE(again.outcome.Ok()) << again.outcome.Reason();
  EXPECT_EQ(again.conflicts, 1U);
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                         {"Trips/Trip.txt", "tent (file)"},
                         {"Trips/Trip.sync-conflict-20270104-120000.txt", "tent (organizer)"},
                         {"Trips/Trip.sync-conflict-20270104-130000.txt", "tent (organizer 2)"}}));
  EXPECT_EQ(Held().at(trip).second, "tent (organizer 2)");
  EXPECT_TRUE(Sync().plan.steps.empty());
}

// A conflict's file edited while its copy is there, then moved: still the memo's file, so the
// memo edited meanwhile is a conflict again, never a second memo and a second file.
TEST_F(SyncTest, AConflictsFileEditedThenMovedIsStillTheMemosFile) {
  const int32_t trip = Store({{"Trip", "tent"}}, 2).front();
  SyncTwice();
  WriteWhole(Dir() / "Trips" / "Trip.txt", "tent (file)");
  OnDevice([&](sim::StoreState& state) { state.memos.at(trip).body = "tent (organizer)"; });
  ASSERT_EQ(Sync().conflicts, 1U);
  WriteWhole(Dir() / "Trips" / "Trip.txt", "tent (file 2)");
  ASSERT_EQ(Sync().conflicts, 1U);
  fs::create_directories(Dir() / "Home");
  fs::rename(Dir() / "Trips" / "Trip.txt", Dir() / "Home" / "Trip.txt");
  OnDevice([&](sim::StoreState& state) { state.memos.at(trip).body = "tent (organizer 2)"; });
  stamp_ = "20270104-130000";
  const SyncReport moved = Sync();
  ASSERT_TRUE(moved.outcome.Ok()) << moved.outcome.Reason();
  EXPECT_EQ(moved.conflicts, 1U);
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                         {"Home/Trip.txt", "tent (file 2)"},
                         {"Home/Trip.sync-conflict-20270104-130000.txt", "tent (organizer 2)"},
                         {"Trips/Trip.sync-conflict-20270104-120000.txt", "tent (organizer)"}}));
  EXPECT_EQ(Held().size(), 1U);
}

TEST_F(SyncTest, DeletionsGoOnlyPastTheGuardWhenForced) {
  std::vector<std::pair<std::string, std::string>> memos;
  for (int k = 0; k < 10; ++k) {
    memos.push_back({"Memo " + std::to_string(k), "text " + std::to_string(k)});
  }
  Store(memos, 0);
  SyncTwice();
  for (int k = 0; k < 4; ++k) {
    fs::remove(Dir() / "Work" / ("Memo " + std::to_string(k) + ".txt"));
  }
  const SyncReport refused = Sync();
  EXPECT_EQ(refused.outcome.Kind(), ErrorKind::Guarded);
  EXPECT_EQ(Held().size(), 10U);
  const SyncReport forced = Sync(false, true);
  ASSERT_TRUE(forced.outcome.Ok()) << forced.outcome.Reason();
  EXPECT_EQ(Held().size(), 6U);
  EXPECT_EQ(sync::Describe(Sync().plan), "");
}

TEST_F(SyncTest, AFolderThatLostItsMarkerIsNotTakenForAnEmptyOne) {
  Store({{"Trip", "tent"}, {"Call", "Anna"}}, 2);
  SyncTwice();
  fs::rename(Dir(), Folder() / "elsewhere");
  fs::create_directories(Dir());  // a mount point with nothing mounted
  const SyncReport refused = Sync();
  EXPECT_EQ(refused.outcome.Kind(), ErrorKind::Guarded) << refused.outcome.Reason();
  EXPECT_EQ(Held().size(), 2U);
  EXPECT_TRUE(Files().empty());
  // Paired afresh, the memos come back as files and nothing is deleted.
  const SyncReport resynced = Sync(false, false, true);
  ASSERT_TRUE(resynced.outcome.Ok()) << resynced.outcome.Reason();
  EXPECT_EQ(Files().size(), 2U);
  EXPECT_EQ(Held().size(), 2U);
  EXPECT_EQ(sync::Describe(Sync().plan), "");
}

// 40,000 characters go as twelve numbered parts, paired with the one file: an edit of a part on
// the device is an edit of the file, and a part gone leaves the file whole.
TEST_F(SyncTest, AMemoInPartsIsOneFile) {
  std::string body;
  while (body.size() < 40000) {
    body += "line " + std::to_string(body.size()) + "\r\n";
  }
  body.resize(40000);
  WriteWhole(Dir() / "Work" / "Long.txt", body);
  SyncTwice();
  const auto held = Held();
  ASSERT_EQ(held.size(), 12U);
  EXPECT_EQ(held.begin()->second.first, "Long  1 of 12");
  std::string joined;
  for (const auto& [id, memo] : held) {
    joined += memo.second;
  }
  EXPECT_EQ(joined, body);

  const int32_t third = std::next(held.begin(), 2)->first;
  OnDevice([&](sim::StoreState& state) { state.memos.at(third).body.replace(0, 4, "LINE"); });
  SyncTwice();
  std::string edited = body;
  edited.replace(2 * 3584, 4, "LINE");
  EXPECT_EQ(Files().at("Work/Long.txt"), edited);

  const int32_t fifth = std::next(Held().begin(), 4)->first;
  OnDevice([&](sim::StoreState& state) { state.memos.erase(fifth); });
  const SyncReport missing = Sync();
  EXPECT_TRUE(missing.outcome.Ok()) << missing.outcome.Reason();
  EXPECT_EQ(Files().at("Work/Long.txt"), edited);
  EXPECT_EQ(Held().size(), 11U);
}

// A name and a text the organizer cannot hold go transliterated, and the file keeps its own.
TEST_F(SyncTest, TextOutsideWindows1252StaysAsItIsInTheFile) {
  const std::string text =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x86\x92 caf\xC3\xA9";
  WriteWhole(Dir() / "Trips" / "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt", text);
  SyncTwice();
  ASSERT_EQ(Held().size(), 1U);
  EXPECT_EQ(Held().begin()->second,
            (std::pair<std::string, std::string>{"Moskva", "Privet -> caf\xE9"}));
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                         {"Trips/\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt", text}}));
}

// An organizer that lost its memos, or was reset and given them back under new record IDs, is
// not read as the user deleting every memo.
TEST_F(SyncTest, AnEmptiedOrResetOrganizerDeletesNoFile) {
  Store({{"Trip", "tent"}, {"Call", "Anna"}, {"Plan", "ship"}}, 2);
  SyncTwice();
  const auto files = Files();
  OnDevice([](sim::StoreState& state) { state.memos.clear(); });
  SyncReport refused = Sync();
  EXPECT_EQ(refused.outcome.Kind(), ErrorKind::Guarded) << refused.outcome.Reason();
  EXPECT_EQ(Files(), files);

  // The same memos again, under new record IDs, as after a reset and a restore.
  Store({{"Trip", "tent"}, {"Call", "Anna"}, {"Plan", "ship"}}, 2);
  refused = Sync();
  EXPECT_EQ(refused.outcome.Kind(), ErrorKind::Guarded) << refused.outcome.Reason();
  const SyncReport resynced = Sync(false, false, true);
  ASSERT_TRUE(resynced.outcome.Ok()) << resynced.outcome.Reason();
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(Held().size(), 3U);
  EXPECT_EQ(sync::Describe(Sync().plan), "");
}

// A name written decomposed (as some systems write "é") is the organizer's composed title, and a
// title renamed on the device only in case renames the file.
TEST_F(SyncTest, NamesMatchWhateverTheirNormalFormAndCase) {
  const int32_t cafe = Store({{"Caf\xE9", "cr\xE8me"}}, 2).front();
  WriteWhole(Dir() / "Trips" / "Cafe\xCC\x81.txt", "cr\xC3\xA8me");
  SyncTwice();
  EXPECT_EQ(Held().size(), 1U);
  EXPECT_EQ(Files().size(), 1U);
  OnDevice([&](sim::StoreState& state) { state.memos.at(cafe).title = "CAF\xC9"; });
  SyncTwice();
  EXPECT_EQ(Files(),
            (std::map<std::string, std::string>{{"Trips/CAF\xC3\x89.txt", "cr\xC3\xA8me"}}));
}

// What else a person keeps in the folder is left alone: never sent, never read into the
// archive, and said as one line.
TEST_F(SyncTest, OtherFilesOfTheFolderAreLeftAlone) {
  Store({{"Trip", "tent"}}, 2);
  WriteWhole(Dir() / "README.md", "my notes");
  WriteWhole(Dir() / "Trips" / "old" / "2019.txt", "long ago");
  WriteWhole(Dir() / "Trips" / "map.png", std::string("\x89PNG\r\n", 6));
  WriteWhole(Dir() / "Trips" / ".Trip.txt.swp", "swap");
  const SyncReport first = Sync();
  ASSERT_TRUE(first.outcome.Ok()) << first.outcome.Reason();
  EXPECT_EQ(first.done, std::vector<std::string>{"wrote Trips/Trip.txt"});
  const SyncReport report = Sync();
  EXPECT_TRUE(report.plan.steps.empty());
  EXPECT_EQ(Held().size(), 1U);
  for (const char* bytes : {"my notes", "long ago"}) {
    const Result<std::optional<std::string>> kept = archive_->KeptFileVersion(sync::HashOf(bytes));
    ASSERT_TRUE(kept.Ok());
    EXPECT_FALSE(kept.Value().has_value()) << bytes;
  }
  EXPECT_EQ(sync::LeftAloneText(report.plan),
            "left alone 3 files that are no memo file (--dry-run lists them)\n");
}

// An organizer fuller than its list (more than 256 entries) is never read as one that lost the
// memos its list leaves out.
TEST_F(SyncTest, AMemoMissingFromACutListIsNotDeletedOnThePC) {
  std::vector<std::string> flags = Categories;
  flags.insert(flags.end(), {"--fill", "260"});
  StartSimulator(flags);
  const SyncReport first = Sync();
  ASSERT_TRUE(first.outcome.Ok()) << first.outcome.Reason();
  EXPECT_EQ(Files().size(), 256U);
  EXPECT_EQ(Held().size(), 260U);

  // The first memo deleted on the device: the list still shows 256 of 259, and the deleted one
  // cannot be told from one the list leaves out.
  OnDevice([](sim::StoreState& state) { state.memos.erase(state.memos.begin()); });
  const SyncReport second = Sync();
  ASSERT_TRUE(second.outcome.Ok()) << second.outcome.Reason();
  EXPECT_EQ(Files().size(), 257U);
  EXPECT_EQ(std::ranges::count(second.plan.leftAlone, sync::LeftAloneReason::ListCut,
                               &sync::LeftAlone::reason),
            1);
  EXPECT_EQ(Held().size(), 259U);
}

// The line goes dead after n frames, anywhere in the sync; the next sync finishes the work,
// and both sides hold what one uninterrupted sync gives.
TEST_F(SyncTest, ASyncCutOffByTheLineIsFinishedByTheNext) {
  const auto world = [&] {
    (void)StopSimulator();
    fs::remove(StorePath());
    fs::remove_all(Dir());
    archive_.reset();
    fs::remove(Folder() / "archive.sqlite");
    fs::remove(Folder() / "archive.sqlite-wal");
    fs::remove(Folder() / "archive.sqlite-shm");
    Result<std::unique_ptr<MemoArchive>> archive = MemoArchive::Open(Folder() / "archive.sqlite");
    ASSERT_TRUE(archive.Ok());
    archive_ = std::move(archive.Value());
    StartSimulator(Categories);
    Store({{"Trip", "tent"}, {"Call", "Anna"}, {"Gone", "old"}}, 2);
    SyncTwice();
    WriteWhole(Dir() / "Trips" / "Call.txt", "Anna and Ben");
    WriteWhole(Dir() / "Work" / "New.txt", std::string(5000, 'n'));
    fs::remove(Dir() / "Trips" / "Gone.txt");
  };
  const auto sides = [&] {
    std::multiset<std::string> held;
    for (const auto& [id, memo] : Held()) {
      held.insert(memo.first + "|" + memo.second);
    }
    return std::pair{Files(), held};
  };
  world();
  SyncTwice();
  const auto expected = sides();
  for (int frames : {4, 9, 14, 20, 26, 32}) {
    SCOPED_TRACE("line dead after " + std::to_string(frames) + " frames");
    world();
    (void)StopSimulator();
    std::vector<std::string> flags = Categories;
    flags.insert(flags.end(), {"--disconnect-after", std::to_string(frames)});
    StartSimulator(flags);
    (void)Sync();
    StartSimulator(Categories);
    SyncTwice();
    EXPECT_EQ(sides(), expected);
  }
}

}  // namespace
}  // namespace orlisk::test
