// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The store file: what survives a restart, and what is refused as not a store.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/sim/DeviceHarness.h"

namespace orlisk::sim {
namespace {

namespace fs = std::filesystem;

class StoreFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("orlisk-sim-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  [[nodiscard]] std::string Path() const { return (folder_ / "memos.store").string(); }
  void WriteBytes(const std::vector<uint8_t>& bytes) const {
    std::ofstream(Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  fs::path folder_;
};

TEST_F(StoreFile, MissingFileIsAFreshOrganizer) {
  SimStore store(Path());
  EXPECT_TRUE(store.Load().Ok());
  EXPECT_EQ(store.State(), FreshState());
  EXPECT_EQ(store.State().categories[0], "Unfiled");
}

TEST_F(StoreFile, WhatTheDeviceDidSurvivesAReopen) {
  StoreState before;
  {
    DeviceHarness h({}, Path());
    ASSERT_TRUE(h.store.Load().Ok());
    ASSERT_TRUE(h.Begin());
    const auto kept = h.StoreMemo("Kept \xE9", "body\nline", 3);
    const auto gone = h.StoreMemo("Gone", "x");
    ASSERT_TRUE(kept && gone);
    ASSERT_TRUE(h.Call(Mark({{*gone, MarkedState}})));
    ASSERT_TRUE(h.Call(Grant(40)));  // granted, not yet used
    before = h.store.State();
  }
  SimStore reopened(Path());
  ASSERT_TRUE(reopened.Load().Ok());
  EXPECT_EQ(reopened.State(), before);
  EXPECT_EQ(reopened.State().memos.size(), 1u);
  EXPECT_EQ(reopened.State().tombstones.size(), 1u);
  EXPECT_EQ(reopened.State().grants.size(), 2u);  // the kept memo's and the unused one
  EXPECT_FALSE(fs::exists(Path() + ".tmp"));
  EXPECT_EQ(ListStore(reopened.State()), "1\t3\tKept \xC3\xA9\t9\n");
}

TEST(ShowMemo, GivesCategoryTitleAndBodyWithItsLineEnds) {
  StoreState state = FreshState();
  state.categories[2] = "Caf\xE9";
  state.memos[7] = StoredMemo{2, 0,
                              "Gr\xFC\xDF"
                              "e\n",
                              "Moskva \x80\r\nzwei\nend\x81"};
  EXPECT_EQ(ShowMemo(state, 7, false),
            "Category: 2 Caf\xC3\xA9\nTitle: Gr\xC3\xBC\xC3\x9F"
            "e\\x0A\nBody: 19 bytes\n\n"
            "Moskva \xE2\x82\xAC\r\nzwei\nend\xC2\x81");
  EXPECT_EQ(ShowMemo(state, 7, true),
            "Category: 2 Caf\xE9\nTitle: Gr\xFC\xDF"
            "e\n\nBody: 19 bytes\n\n"
            "Moskva \x80\r\nzwei\nend\x81");
  EXPECT_EQ(ShowMemo(state, 8, false), std::nullopt);
}

TEST_F(StoreFile, UnwritableStoreRefusesWithNoMemoryAndKeepsTheState) {
  DeviceHarness h({}, (folder_ / "no such folder" / "memos.store").string());
  ASSERT_TRUE(h.Begin());
  const auto granted = h.Call(Grant(0));
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->responseCode, code::NoMemory);
  EXPECT_EQ(h.store.State(), FreshState());
}

TEST_F(StoreFile, FullIdTableRefusesTheNextGrantAndStillLoads) {
  StoreState full = FreshState();
  for (int32_t id = FirstRecordId; id <= static_cast<int32_t>(RecordCapacity); ++id) {
    full.grants[id] = SmallestRecord;
  }
  full.nextRecordId = static_cast<int32_t>(RecordCapacity) + FirstRecordId;
  WriteBytes(SerializeStore(full));
  DeviceHarness h({}, Path());
  ASSERT_TRUE(h.store.Load().Ok());
  ASSERT_TRUE(h.Begin());
  const auto granted = h.Call(Grant(0));
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->responseCode, code::IdTableFull);

  full.grants[full.nextRecordId++] = SmallestRecord;  // one more than the table holds
  const Result<StoreState> parsed = ParseStore(SerializeStore(full));
  EXPECT_FALSE(parsed.Ok());
  EXPECT_NE(parsed.Reason().find("more grants than the ID table holds"), std::string::npos)
      << parsed.Reason();
}

// --fill: full memos under fresh IDs up to the count, the memos already there kept; what it
// writes is a store like any other, and a second fill to the same count adds nothing.
TEST(StoreFill, AddsFullMemosUpToTheCountAndKeepsWhatIsThere) {
  StoreState before = FreshState();
  before.memos[1] = StoredMemo{2, 0, "Kept", "body"};
  before.grants[2] = SmallestRecord;  // an open grant keeps its ID
  before.nextRecordId = 3;
  const StoreState filled = FilledUpTo(before, 5);
  ASSERT_EQ(filled.memos.size(), 5u);
  EXPECT_EQ(filled.memos.at(1), before.memos.at(1));
  EXPECT_EQ(filled.grants, before.grants);
  EXPECT_EQ(filled.nextRecordId, 7);
  for (int32_t id = 3; id <= 6; ++id) {
    const StoredMemo& memo = filled.memos.at(id);
    EXPECT_EQ(memo.title.size(), memo_record::TitleCapacity);
    EXPECT_EQ(memo.body.size(), memo_record::BodyCapacity);
    EXPECT_EQ(memo.category, static_cast<std::size_t>(id) % CategoryCount);
    EXPECT_EQ(memo.title.rfind("Memo " + std::to_string(id) + ":", 0), 0u) << memo.title;
  }
  const Result<StoreState> parsed = ParseStore(SerializeStore(filled));
  ASSERT_TRUE(parsed.Ok()) << parsed.Reason();
  EXPECT_EQ(parsed.Value(), filled);
  EXPECT_EQ(FilledUpTo(filled, 5), filled);
  EXPECT_EQ(FilledUpTo(filled, 2), filled);
}

TEST(StoreFill, StopsWhereTheIdTableIsFull) {
  StoreState state = FreshState();
  for (int32_t id = FirstRecordId; id < static_cast<int32_t>(RecordCapacity); ++id) {
    state.grants[id] = SmallestRecord;
  }
  state.nextRecordId = static_cast<int32_t>(RecordCapacity);
  const StoreState filled = FilledUpTo(state, 10);
  EXPECT_EQ(filled.memos.size(), 1u);
  EXPECT_EQ(filled.memos.size() + filled.grants.size(), RecordCapacity);
}

struct CorruptRow {
  const char* name;
  std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
  const char* says;
};
void PrintTo(const CorruptRow& row, std::ostream* out) {
  *out << row.name;
}

class CorruptStore : public StoreFile, public testing::WithParamInterface<CorruptRow> {};

TEST_P(CorruptStore, IsRefusedWithAReason) {
  StoreState state = FreshState();
  state.memos[1] = StoredMemo{2, 0, "title", "body"};
  state.nextRecordId = 2;
  WriteBytes(GetParam().damage(SerializeStore(state)));
  SimStore store(Path());
  const Status loaded = store.Load();
  ASSERT_FALSE(loaded.Ok());
  EXPECT_NE(loaded.Reason().find(GetParam().says), std::string::npos) << loaded.Reason();
  EXPECT_EQ(store.State(), FreshState());
}

INSTANTIATE_TEST_SUITE_P(Rows, CorruptStore,
                         testing::Values(CorruptRow{"empty file",
                                                    [](std::vector<uint8_t>) {
                                                      return std::vector<uint8_t>{};
                                                    },
                                                    "bad header"},
                                         CorruptRow{"truncated",
                                                    [](std::vector<uint8_t> b) {
                                                      b.resize(b.size() - 7);
                                                      return b;
                                                    },
                                                    "check failed"},
                                         CorruptRow{"one bit flipped",
                                                    [](std::vector<uint8_t> b) {
                                                      b[b.size() / 2] ^= 0x10;
                                                      return b;
                                                    },
                                                    "check failed"},
                                         CorruptRow{"byte appended",
                                                    [](std::vector<uint8_t> b) {
                                                      b.push_back(0);
                                                      return b;
                                                    },
                                                    "check failed"},
                                         CorruptRow{"other file type",
                                                    [](std::vector<uint8_t> b) {
                                                      b[0] = 'X';
                                                      return b;
                                                    },
                                                    "bad header"},
                                         CorruptRow{"newer version",
                                                    [](std::vector<uint8_t> b) {
                                                      b[8] = 2;
                                                      return b;
                                                    },
                                                    "version 2"}),
                         [](const auto& row) { return TestName(row.param.name); });

TEST(StoreBytes, ConsistentCheckButImpossibleContentIsRefused) {
  StoreState state = FreshState();
  state.memos[5] = StoredMemo{0, 0, "t", ""};
  state.nextRecordId = 3;  // a memo id that was never granted
  const Result<StoreState> parsed = ParseStore(SerializeStore(state));
  EXPECT_FALSE(parsed.Ok());
  EXPECT_NE(parsed.Reason().find("inconsistent"), std::string::npos) << parsed.Reason();
}

// Stores with a good check whose content the device could never have written.
struct InconsistentRow {
  const char* name;
  void (*spoil)(StoreState&);
  const char* says;
};
void PrintTo(const InconsistentRow& row, std::ostream* out) {
  *out << row.name;
}

class InconsistentStore : public testing::TestWithParam<InconsistentRow> {};

TEST_P(InconsistentStore, IsRefusedNamingTheField) {
  // Memos 1 and 2 with their grants, 3 deleted: a store the device could have written.
  StoreState state = FreshState();
  state.nextRecordId = 5;
  state.memos[1] = StoredMemo{0, LiveState, "one", "a"};
  state.memos[2] = StoredMemo{1, LiveState, "two", ""};
  state.grants = {{1, 26}, {2, 25}};
  state.tombstones = {3};
  const Result<StoreState> whole = ParseStore(SerializeStore(state));
  ASSERT_TRUE(whole.Ok()) << whole.Reason();

  GetParam().spoil(state);
  const Result<StoreState> spoilt = ParseStore(SerializeStore(state));
  EXPECT_FALSE(spoilt.Ok());
  const std::string& why = spoilt.Reason();
  EXPECT_TRUE(why.starts_with("inconsistent: ")) << why;
  EXPECT_NE(why.find(GetParam().says), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InconsistentStore,
    testing::Values(
        InconsistentRow{"memo marked for deletion",
                        [](StoreState& s) { s.memos[1].state = MarkedState; }, "memo tag state"},
        InconsistentRow{"memo tag state minus one", [](StoreState& s) { s.memos[2].state = -1; },
                        "memo tag state"},
        InconsistentRow{"tombstone repeated",
                        [](StoreState& s) {
                          s.tombstones = {3, 3};
                        },
                        "tombstone"},
        InconsistentRow{"tombstone negative", [](StoreState& s) { s.tombstones = {-3}; },
                        "tombstone"},
        InconsistentRow{"tombstone beyond the next id", [](StoreState& s) { s.tombstones = {5}; },
                        "tombstone"},
        InconsistentRow{"tombstone of a live memo",
                        [](StoreState& s) {
                          s.tombstones = {3, 2};
                        },
                        "tombstone"},
        InconsistentRow{"grant of size minus five", [](StoreState& s) { s.grants[4] = -5; },
                        "record size"},
        InconsistentRow{"grant above the largest record",
                        [](StoreState& s) { s.grants[4] = LargestRecord + 1; }, "record size"},
        InconsistentRow{"memo never granted", [](StoreState& s) { s.memos[7] = s.memos[1]; },
                        "memo record id"}),
    [](const auto& row) { return TestName(row.param.name); });

}  // namespace
}  // namespace orlisk::sim
