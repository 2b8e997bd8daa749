// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Restore against organizer-sim over a pseudo-terminal: every archived memo back on an emptied
// organizer, only the missing ones on one that holds some, and never a memo twice after a
// restore cut off by a faulty line or a killed organizer.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <thread>

#include "archive/MemoRestore.h"
#include "support/MemoryArchive.h"
#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> FirstNames = {"--categories", "Work,Home,Trips,D,E,F,G,H"};

class RestoreTest : public LinkFixture {
 protected:
  // Sends six memos (one in two parts) and archives a download of them; the organizer then
  // holds, and the archive has, seven records.
  void SendAndArchive() {
    StartSimulator(FirstNames);
    ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
    ASSERT_TRUE(link_.upload.SendMemo("Trip", std::string(5000, 't'), 2).Ok());
    for (int k = 0; k < 5; ++k) {
      ASSERT_TRUE(link_.upload
                      .SendMemo("Memo " + std::to_string(k),
                                std::string(static_cast<std::size_t>(100 + k), 'm'),
                                static_cast<int16_t>(k % 2))
                      .Ok());
    }
    ASSERT_EQ(link_.memoList.RefreshMemoList(""), 7);
    ASSERT_TRUE(ArchiveLastDownload(archive_, link_.memoList).Ok());
    link_.sessions.CloseLinkSession();
    original_ = Held();
    ASSERT_EQ(original_.size(), 7U);
  }

  // A new store, as after the organizer's batteries ran out.
  void EmptyOrganizer(const std::vector<std::string>& flags = FirstNames) {
    (void)StopSimulator();
    fs::remove(StorePath());
    StartSimulator(flags);
  }

  RestoreResult Restore(bool all, const std::vector<int64_t>& ids = {}) {
    RestoreResult result;
    result.outcome = Failure{ErrorKind::Unreachable, "the session did not open"};
    if (link_.sessions.OpenLinkSession(SimPort)) {
      result = restore_.RestoreMemos(archive_, ids, all, "");
    }
    link_.sessions.CloseLinkSession();
    return result;
  }

  // What the store holds: title, category and body length, and how often.
  std::map<std::tuple<std::string, int, std::size_t>, int> Held() {
    std::map<std::tuple<std::string, int, std::size_t>, int> held;
    for (const ListedMemo& memo : ListedMemos()) {
      ++held[{memo.title, memo.category, memo.bodyLength}];
    }
    return held;
  }

  MemoryArchiveService archive_;
  MemoRestore restore_{link_.core, link_.sessions, link_.categories, link_.upload};
  std::map<std::tuple<std::string, int, std::size_t>, int> original_;
};

TEST_F(RestoreTest, BringsEveryMemoBackToAnEmptiedOrganizerPartsAsParts) {
  SendAndArchive();
  EmptyOrganizer({"--categories", "Work,House,Trips,D,E,F,G,H"});
  const RestoreResult result = Restore(true);
  EXPECT_TRUE(result.outcome.Ok());
  EXPECT_EQ(result.restored, 7);
  EXPECT_EQ(Held(), original_);
  EXPECT_EQ(Held().count({"Trip  2 of 2", 2, 5000 - MemoPartLength}), 1U);
  // Category 1 was "Home": its memos went to category 1, now "House", and the user is told.
  EXPECT_EQ(result.missingCategoryNames, std::vector<std::string>{"Home"});

  // Again: everything is there, nothing is stored.
  const RestoreResult again = Restore(true);
  EXPECT_TRUE(again.outcome.Ok());
  EXPECT_EQ(again.restored, 0);
  EXPECT_EQ(Held(), original_);
}

TEST_F(RestoreTest, StoresOnlyTheMemosTheOrganizerDoesNotHold) {
  SendAndArchive();
  EmptyOrganizer();
  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  ASSERT_TRUE(link_.upload.SendMemo("Memo 3", std::string(103, 'm'), 1).Ok());
  ASSERT_TRUE(link_.upload.SendMemo("Trip", std::string(5000, 't'), 2).Ok());
  link_.sessions.CloseLinkSession();

  std::vector<int64_t> every;
  const std::vector<ArchivedMemo> all = archive_.Archive()->All().Value();
  for (const ArchivedMemo& memo : all) {
    every.push_back(memo.id);
  }
  const RestoreResult result = Restore(false, every);
  EXPECT_TRUE(result.outcome.Ok());
  EXPECT_EQ(result.restored, 4);
  EXPECT_EQ(result.alreadyThere, 3);
  EXPECT_EQ(Held(), original_);
}

// An organizer that holds more than its list has room for: what it holds cannot be checked,
// so nothing is stored, and the result tells this from a read that failed.
TEST_F(RestoreTest, StoresNothingOnAnOrganizerThatListsOnlyPartOfWhatItHolds) {
  SendAndArchive();
  EmptyOrganizer({"--fill", "262"});
  const RestoreResult result = Restore(true);
  EXPECT_EQ(FailureKind(result.outcome), ErrorKind::Partial);
  EXPECT_TRUE(result.listCut);
  EXPECT_EQ(result.tagsHeld, 262);
  EXPECT_EQ(result.restored, 0);
  EXPECT_EQ(ListedMemos().size(), 262U);
}

// A restore over a line that loses frames and then goes dead, then one over a good line.
class RestoreCutOff : public RestoreTest, public testing::WithParamInterface<int> {};

TEST_P(RestoreCutOff, AndRunAgainStoresNoMemoTwice) {
  const int seed = GetParam();
  SendAndArchive();
  std::vector<std::string> faults = FirstNames;
  faults.insert(faults.end(),
                {"--seed", std::to_string(seed), "--drop-rate", "0.1", "--delay-ms", "0:30",
                 "--delay-rate", "0.2", "--disconnect-after", std::to_string(10 + seed)});
  EmptyOrganizer(faults);
  const RestoreResult cut = Restore(true);
  SCOPED_TRACE("first restore: " + cut.outcome.Reason() + ", restored " +
               std::to_string(cut.restored));
  EXPECT_FALSE(cut.outcome.Ok()) << "the line should have gone dead during the restore";
  (void)StopSimulator();
  StartSimulator(FirstNames);
  const RestoreResult again = Restore(true);
  EXPECT_TRUE(again.outcome.Ok());
  EXPECT_EQ(Held(), original_);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RestoreCutOff, testing::Values(1, 2, 3, 4, 5),
                         [](const testing::TestParamInfo<int>& row) {
                           return "seed_" + std::to_string(row.param);
                         });

// The organizer killed while the restore stores its memos: the store keeps what it took, and
// the next restore adds only the rest.
TEST_F(RestoreTest, KilledOrganizerMidRestoreThenRunAgainStoresNoMemoTwice) {
  SendAndArchive();
  EmptyOrganizer({"--categories", "Work,Home,Trips,D,E,F,G,H", "--baud", "19200"});
  RestoreResult cut;
  std::thread restoring([&] { cut = Restore(true); });
  const bool storing = sim_->WaitForLine("stored memo", 20s);
  sim_->Signal(SIGKILL);
  restoring.join();
  ASSERT_TRUE(storing) << "the restore stored nothing";
  EXPECT_FALSE(cut.outcome.Ok());
  EXPECT_LT(cut.restored, 7);
  StartSimulator(FirstNames);
  const RestoreResult again = Restore(true);
  EXPECT_TRUE(again.outcome.Ok());
  EXPECT_EQ(Held(), original_);
}

}  // namespace
}  // namespace orlisk::test
