// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "link/MemoListCache.h"
#include "link/ViveZir.h"
#include "support/LinkRig.h"

namespace orlisk {
namespace {

// The organizer holds memos 100, 101, ... titled "Memo 0", "Memo 1", ... in category k % 8;
// those named in deleted are tombstones (listed in state 4).
void Hold(test::LinkRig& rig, int memos, const std::set<int>& deleted = {}) {
  sim::StoreState state = rig.store.State();
  for (int k = 0; k < memos; ++k) {
    const int32_t id = 100 + k;
    if (deleted.contains(k)) {
      // A tombstone uses up its number, so the other ids do not shift: five memos with 1 and 3
      // deleted leave 100, 102 and 104 live.
      state.tombstones.push_back(id);
    } else {
      state.memos[id] = sim::StoredMemo{static_cast<uint8_t>(k % 8), LiveState,
                                        "Memo " + std::to_string(k), "Body " + std::to_string(k)};
    }
  }
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_TRUE(rig.store.Commit(std::move(state)).Ok());
}

// The journal line that a read of memo id leaves, compared as text.
std::string Read(int32_t id) {
  return "TOPS_GetRecord(1, " + std::to_string(id) + ")";
}
// The journal line of the category table's read, which a refresh makes before it asks for the
// tags.
const std::string CategoryRead = "TOPS_GetRecord(32772, 1)";

// The result counts the memos listed, not those read, so titles can be shorter than it. The reads
// include the one that is refused.
struct WalkRow {
  const char* name;
  int memos;
  std::set<int> deleted;
  std::optional<int32_t> failingRead;  // the record id whose read the organizer refuses
  int16_t result;
  std::vector<std::string> titles;  // of the cache entries, in order
  std::vector<int16_t> tagIndexes;
  std::vector<int32_t> reads;  // record ids read, in order
};
void PrintTo(const WalkRow& row, std::ostream* out) {
  *out << row.name;
}

class RefreshWalk : public testing::TestWithParam<WalkRow> {};

TEST_P(RefreshWalk, ReadsEveryListedMemoUntilAReadFails) {
  const WalkRow& row = GetParam();
  test::LinkRig rig;
  Hold(rig, row.memos, row.deleted);
  // The organizer refuses one read of the walk; only that read.
  TopsLibrary library = rig.library;
  if (row.failingRead) {
    // Queues one refusal just before the chosen read goes out, so that read meets it and the
    // category table's read does not. The call goes on to rig.library, which is unchanged; the
    // replaced function would call itself.
    library.TOPS_GetRecord = [&rig, &row](int32_t type, int32_t id, int32_t* status,
                                          uint8_t* record) {
      if (type == MemoRecordType && id == *row.failingRead) {
        rig.Conditions().refusals.push_back({wire::Op::GetRecord, code::NoRecord, 1});
      }
      return rig.library.TOPS_GetRecord(type, id, status, record);
    };
  }
  // A cache of its own, because the rig's was built over the unchanged library. It shares the
  // rig's sessions and categories.
  MemoListCache cache({library, rig.messages}, rig.link.sessions, rig.link.categories);
  rig.BeginSession();
  EXPECT_EQ(cache.RefreshMemoList(""), row.result);

  std::vector<std::string> expected = {CategoryRead, "TOPS_GetTags(1, 8)"};
  for (int32_t id : row.reads) {
    expected.push_back(Read(id));
  }
  EXPECT_EQ(rig.journal.entries, expected);  // no message, no retry
  const MemoCache& memos = cache.Cache();
  ASSERT_EQ(memos.count, row.result);
  // Every listed memo has an entry, also those behind a failed read.
  ASSERT_EQ(memos.entries.size(), static_cast<std::size_t>(row.result));
  for (std::size_t m = 0; m < memos.entries.size(); ++m) {
    // A refresh leaves the position before the first memo, so this pass of the loop lands on entry
    // m.
    SteppedMemo shown;
    (void)cache.StepMemo(true, shown);
    if (m < row.titles.size()) {
      EXPECT_EQ(shown.title, row.titles[m]);
      // The index counts tombstones too: with 101 and 103 deleted, memo 102 is the second entry
      // but has tag index 2.
      EXPECT_EQ(memos.entries[m].tagIndex, row.tagIndexes[m]);
      EXPECT_FALSE(shown.categoryName.empty());
    } else {
      // Not read: empty title, body and category, state 0.
      EXPECT_EQ(shown.title, "");
      EXPECT_EQ(shown.body, "");
      EXPECT_EQ(shown.categoryName, "");
      EXPECT_EQ(shown.state, 0);
    }
  }
}

// In the last row the tags are 100 to 103 with 101 a tombstone. Memo 100 is read, 102 is refused
// and 103 is never asked for, yet the result is 3 because three memos are listed.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefreshWalk,
    testing::Values(
        WalkRow{"five_tags_two_in_state_4",
                5,
                {1, 3},
                std::nullopt,
                3,
                {"Memo 0", "Memo 2", "Memo 4"},
                {0, 2, 4},
                {100, 102, 104}},
        WalkRow{"all_tags_in_state_4", 2, {0, 1}, std::nullopt, 0, {}, {}, {}},
        WalkRow{"no_tags", 0, {}, std::nullopt, 0, {}, {}, {}},
        WalkRow{"read_of_the_second_of_three_fails", 3, {}, 101, 3, {"Memo 0"}, {0}, {100, 101}},
        WalkRow{"read_fails_behind_a_state_4_tag", 4, {1}, 102, 3, {"Memo 0"}, {0}, {100, 102}}),
    [](const testing::TestParamInfo<WalkRow>& row) { return row.param.name; });

TEST(MemoListByRecordId, ListsTagsOnlyThenMarksAndReadsByRecordId) {
  test::LinkRig rig;
  Hold(rig, 3, {1});
  rig.BeginSession();
  MemoListCache& list = rig.link.memoList;
  // Three tags come back, but the tombstone is not counted.
  EXPECT_EQ(list.RefreshTagList(""), 2);
  EXPECT_EQ(rig.journal.entries, (std::vector<std::string>{CategoryRead, "TOPS_GetTags(1, 8)"}));
  // The tags are kept apart from the entries; listing them reads no memo.
  EXPECT_TRUE(list.Cache().entries.empty());

  // A tombstone names no memo; a live tag does.
  EXPECT_EQ(list.FindTag(101), std::nullopt);
  // The index is the place in the whole tag list, with the tombstone before it counted.
  EXPECT_EQ(list.FindTag(102), 2u);
  // Neither a tombstone (101) nor an id that is not listed (7) can be marked.
  EXPECT_FALSE(list.MarkForDeletion(101));
  EXPECT_FALSE(list.MarkForDeletion(7));
  EXPECT_TRUE(list.MarkForDeletion(102));

  MemoCacheEntry entry;
  ASSERT_TRUE(list.ReadMemo(100, entry));
  // The title field has a fixed size and its length is stored beside it, low byte first, so the
  // text has to be cut to that length.
  EXPECT_EQ(std::string(entry.title.begin(), entry.title.begin() + GetLE16(entry.titleLength, 0)),
            "Memo 0");
  EXPECT_EQ(entry.tagIndex, 0);
  EXPECT_EQ(entry.categoryName, "Unfiled");
  EXPECT_FALSE(list.ReadMemo(101, entry));
  // The organizer's reason for refusing the read stays available from the session.
  EXPECT_EQ(rig.link.sessions.LastResponse(), code::NoRecord);

  // The mark goes with the next tag list, which no longer names the memo.
  rig.journal.entries.clear();
  EXPECT_EQ(list.RefreshTagList(""), 1);
  // After the record type come the number of queued entries and then each as id=state; 8 is
  // MarkedState.
  EXPECT_EQ(rig.journal.entries.front(), "TOPS_PutTags(1, 1: 102=8)");
  EXPECT_EQ(list.FindTag(102), std::nullopt);
}

TEST(CategoryTableLoad, SaysWhetherTheTableWasRead) {
  test::LinkRig rig;
  rig.BeginSession();
  EXPECT_TRUE(rig.link.categories.LoadCategoryTable());
  // Set after the first load, and for one read only, so just the second load is refused.
  rig.Conditions().refusals = {{wire::Op::GetRecord, code::Locked, 1}};
  EXPECT_FALSE(rig.link.categories.LoadCategoryTable());
  EXPECT_EQ(rig.link.categories.CategoryName(0), "Unfiled");  // kept as it was
}

// A full organizer: 262 records, of which the 32 lowest are deleted but keep their entries.
// The table holds the first 256; the count says how many there are, so neither refresh takes
// the list for the whole organizer, and a memo beyond the table is not found in it.
TEST(MoreTagsThanTheTable, TheListIsCutAndSaysHowMuchTheOrganizerHolds) {
  test::LinkRig rig;
  std::set<int> deleted;
  for (int k = 0; k < 32; ++k) {
    deleted.insert(k);
  }
  Hold(rig, 262, deleted);
  rig.BeginSession();
  MemoListCache& list = rig.link.memoList;
  EXPECT_EQ(list.RefreshMemoList(""), 224);
  EXPECT_EQ(list.Tags().count, 256);
  EXPECT_TRUE(list.TagListCut());
  EXPECT_EQ(list.TagsHeld(), 262);
  EXPECT_FALSE(list.LastDownloadComplete());  // every listed memo was read, all the same
  EXPECT_TRUE(std::all_of(list.Cache().entries.begin(), list.Cache().entries.end(),
                          [](const MemoCacheEntry& entry) { return entry.read; }));
  EXPECT_EQ(list.FindTag(100 + 261), std::nullopt);

  EXPECT_EQ(list.RefreshTagList(""), 224);
  EXPECT_TRUE(list.TagListCut());

  // Once it holds no more than the table, the list is whole again.
  sim::StoreState state = rig.store.State();
  state.tombstones.clear();
  ASSERT_TRUE(rig.store.Commit(std::move(state)).Ok());
  EXPECT_EQ(list.RefreshMemoList(""), 230);
  EXPECT_FALSE(list.TagListCut());
  EXPECT_EQ(list.TagsHeld(), 230);
  EXPECT_TRUE(list.LastDownloadComplete());
}

// A refused category read leaves the names from before; the refresh says it did not read them.
TEST(RefreshMemoList, SaysWhetherItReadTheCategoryNames) {
  test::LinkRig rig;
  Hold(rig, 2);
  rig.BeginSession();
  MemoListCache& list = rig.link.memoList;
  rig.Conditions().refusals = {{wire::Op::GetRecord, code::NoRecord, 1}};
  EXPECT_EQ(list.RefreshMemoList(""), 2);
  EXPECT_FALSE(list.CategoriesRead());
  EXPECT_TRUE(list.LastDownloadComplete());
  EXPECT_EQ(list.RefreshMemoList(""), 2);
  EXPECT_TRUE(list.CategoriesRead());
}

struct StepRow {
  const char* name;
  int memos;
  const char* steps;                  // '+' forward, '-' back
  std::vector<std::string> expected;  // "code position title" after each step
};
void PrintTo(const StepRow& row, std::ostream* out) {
  *out << row.name;
}

class StepMemoCodes : public testing::TestWithParam<StepRow> {};

TEST_P(StepMemoCodes, TellWhereThePositionStands) {
  const StepRow& row = GetParam();
  test::LinkRig rig;
  Hold(rig, row.memos);
  rig.BeginSession();
  MemoListCache& cache = rig.link.memoList;
  ASSERT_EQ(cache.RefreshMemoList(""), row.memos);
  std::vector<std::string> seen;
  for (const char* step = row.steps; *step != '\0'; ++step) {
    SteppedMemo memo;
    // A title set beforehand shows whether StepMemo wrote to its output or left it alone.
    memo.title = "as handed in";
    const int16_t code = cache.StepMemo(*step == '+', memo);
    seen.push_back(std::to_string(code) + " " + std::to_string(memo.position) + " " + memo.title);
  }
  EXPECT_EQ(seen, row.expected);
}

// With several memos the first gives -8, the last -9 and those between 0; a single memo is both
// first and last and gives -10. In the last row the fourth step forward goes one past the end, so
// the first step back shows Memo 2 again and not Memo 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, StepMemoCodes,
    testing::Values(
        // Outside the list the outputs stay as handed in; the code still follows the position.
        StepRow{"no_memo", 0, "+", {"-8 0 as handed in"}},
        StepRow{"one_memo", 1, "+", {"-10 1 Memo 0"}},
        StepRow{"three_memos",
                3,
                "++++---",
                {"-8 1 Memo 0", "0 2 Memo 1", "-9 3 Memo 2", "0 0 as handed in", "-9 3 Memo 2",
                 "0 2 Memo 1", "-8 1 Memo 0"}}),
    [](const testing::TestParamInfo<StepRow>& row) { return row.param.name; });

TEST(StepMemo, LineFeedsComeOutAsCarriageReturnLineFeed) {
  test::LinkRig rig;
  sim::StoreState state = rig.store.State();
  // The body has a line feed alone, one behind a carriage return and a carriage return alone, so a
  // conversion that skips existing pairs would fail here.
  state.memos[100] = sim::StoredMemo{2, LiveState, "Breaks", "a\nb|c\r\nd|\re"};
  ASSERT_TRUE(rig.store.Commit(std::move(state)).Ok());
  rig.BeginSession();
  ASSERT_EQ(rig.link.memoList.RefreshMemoList(""), 1);
  SteppedMemo memo;
  (void)rig.link.memoList.StepMemo(true, memo);
  EXPECT_EQ(memo.title, "Breaks");
  // Only the line feed changes; a carriage return, also one before a line feed, stays.
  EXPECT_EQ(memo.body, "a\r\nb|c\r\r\nd|\re");
  EXPECT_EQ(memo.categoryName, rig.link.categories.CategoryName(2));
  EXPECT_EQ(memo.state, 0);
}

TEST(RefreshMemoList, LengthsBeyondTheirFieldsAreCut) {
  // Not the serial client, which cuts them itself: a library that hands back a record whose
  // lengths say more than the fields hold (one with its top bit set).
  test::LinkRig rig;
  Hold(rig, 1);
  TopsLibrary library = rig.library;
  library.TOPS_GetRecord = [&rig](int32_t type, int32_t id, int32_t* status, uint8_t* record) {
    // The real read fills the record first; done the other way round, it would overwrite the
    // lengths set below.
    const int32_t result = rig.library.TOPS_GetRecord(type, id, status, record);
    // Leaves the category table's record as it came.
    if (type == MemoRecordType) {
      // Sets the high byte of the length: 6 for "Memo 0" becomes 0x8006, which is 32774, or
      // negative if taken as a signed 16-bit number.
      record[memo_record::TitleLengthOffset + 1] = 0x80;
      PutLE16(std::span<uint8_t>(record, memo_record::Size), memo_record::BodyLengthOffset, 4000);
    }
    return result;
  };
  MemoListCache cache({library, rig.messages}, rig.link.sessions, rig.link.categories);
  rig.BeginSession();
  ASSERT_EQ(cache.RefreshMemoList(""), 1);
  SteppedMemo memo;
  (void)cache.StepMemo(true, memo);
  // The whole field comes out, so only its first six characters are known to be the title.
  EXPECT_EQ(memo.title.size(), memo_record::TitleCapacity);
  EXPECT_EQ(memo.title.substr(0, 6), "Memo 0");
  EXPECT_EQ(memo.body.size(), memo_record::BodyCapacity);
}

// A refresh of memos 100-102 whose first step stands on memo 100.
struct MarksRig {
  // The cache below is a reference into the rig, so the rig has to be declared first.
  test::LinkRig rig;
  MemoListCache& cache = rig.link.memoList;
  MarksRig() {
    Hold(rig, 3);
    rig.BeginSession();
    // EXPECT, because gtest's ASSERT macros cannot be used in a constructor.
    EXPECT_EQ(cache.RefreshMemoList(""), 3);
    Step();
  }
  void Step(bool forward = true) {
    SteppedMemo memo;
    (void)cache.StepMemo(forward, memo);
  }
  // Gives the queue in the order it is sent, as id=state: 101=8 is a mark on memo 101, 101=0 one
  // that was taken back.
  std::vector<std::string> Queue() const {
    std::vector<std::string> queue;
    for (int16_t i = 0; i < cache.Pending().count; ++i) {
      const TagEntry entry = cache.Pending().At(static_cast<std::size_t>(i));
      queue.push_back(std::to_string(entry.recordId) + "=" + std::to_string(entry.state));
    }
    return queue;
  }
};

// Unmarking does not remove the queued entry but sets its state to 0, and marking again adds a
// second entry behind it. Both are sent, the mark last, and memo 101 is missing from the list that
// follows.
TEST(Marks, MarkUnmarkAndMarkAgainQueueTwoEntriesSentInOrder) {
  MarksRig marks;
  marks.Step();  // memo 101
  EXPECT_TRUE(marks.cache.MarkForDeletion());
  marks.cache.UnmarkForDeletion();
  EXPECT_TRUE(marks.cache.MarkForDeletion());
  EXPECT_EQ(marks.Queue(), (std::vector<std::string>{"101=0", "101=8"}));
  EXPECT_TRUE(marks.cache.Pending().dirty);

  marks.rig.journal.Clear();
  // The marks go out before the categories and tags are read, so the new list already lacks the
  // deleted memo.
  EXPECT_EQ(marks.cache.RefreshMemoList(""), 2);
  EXPECT_EQ(marks.rig.journal.entries,
            (std::vector<std::string>{"TOPS_PutTags(1, 2: 101=0 101=8)", CategoryRead,
                                      "TOPS_GetTags(1, 8)", Read(100), Read(102)}));
  // Marks the organizer has taken leave the queue and clear its dirty flag.
  EXPECT_EQ(marks.Queue(), std::vector<std::string>{});
  EXPECT_FALSE(marks.cache.Pending().dirty);
}

TEST(Marks, MarkingAMarkedMemoQueuesNothing) {
  MarksRig marks;
  EXPECT_TRUE(marks.cache.MarkForDeletion());
  // True means that the memo is marked, not that this call queued something.
  EXPECT_TRUE(marks.cache.MarkForDeletion());
  EXPECT_EQ(marks.Queue(), std::vector<std::string>{"100=8"});
  // Stepping away and back finds it marked.
  marks.Step();
  SteppedMemo memo;
  (void)marks.cache.StepMemo(false, memo);
  EXPECT_EQ(memo.state, MarkedState);
}

TEST(Marks, UnmarkingNeutralisesOnlyTheSameMemosEntries) {
  MarksRig marks;
  EXPECT_TRUE(marks.cache.MarkForDeletion());  // 100
  marks.Step();
  EXPECT_TRUE(marks.cache.MarkForDeletion());  // 101
  // Marking and unmarking act on the memo at the position, so the test steps back from 101 to 100
  // first.
  marks.Step(false);
  marks.cache.UnmarkForDeletion();  // 100
  marks.cache.UnmarkForDeletion();  // not marked any more: nothing
  // The entry for 100 keeps its place with state 0, and the one for 101 is untouched.
  EXPECT_EQ(marks.Queue(), (std::vector<std::string>{"100=0", "101=8"}));
}

TEST(Marks, NothingToMarkOutsideTheList) {
  MarksRig marks;
  marks.Step(false);  // before the first memo
  EXPECT_FALSE(marks.cache.MarkForDeletion());
  marks.cache.UnmarkForDeletion();
  // UnmarkForDeletion returns nothing, so the queue and its flag have to show that it did nothing.
  EXPECT_EQ(marks.Queue(), std::vector<std::string>{});
  EXPECT_FALSE(marks.cache.Pending().dirty);
}

// The line falls silent after the first memo: the memos behind it were never read, so none of
// them can be marked; a mark ticked on the first names the first.
TEST(Marks, AMemoNotReadCannotBeMarked) {
  test::LinkRig rig;
  Hold(rig, 3);
  // Must come before BeginSession, because the Begin is the first of the four frames answered.
  rig.LineDiesAfter(4);  // Begin, categories, tags, memo 100
  rig.BeginSession();
  MemoListCache& cache = rig.link.memoList;
  // The count is that of the tag list, which did arrive; only LastDownloadComplete tells that
  // memos are missing.
  ASSERT_EQ(cache.RefreshMemoList(""), 3);
  EXPECT_FALSE(cache.LastDownloadComplete());
  std::vector<std::string> seen;
  for (int k = 0; k < 3; ++k) {
    SteppedMemo memo;
    (void)cache.StepMemo(true, memo);
    const bool marked = cache.MarkForDeletion();
    seen.push_back(memo.title + (memo.read ? " read" : " unread") + (marked ? " marked" : ""));
  }
  // The blank in front of "unread" is what remains after an empty title.
  EXPECT_EQ(seen, (std::vector<std::string>{"Memo 0 read marked", " unread", " unread"}));
  EXPECT_EQ(cache.Pending().count, 1);
  EXPECT_EQ(cache.Pending().At(0), (TagEntry{100, MarkedState}));
  // A refused mark leaves the entry's state alone.
  EXPECT_EQ(cache.Cache().entries[1].state, LiveState);

  // A good line: the one mark goes, and the download is whole.
  rig.SetLineFaults({});
  rig.BeginSession();
  rig.journal.Clear();
  EXPECT_EQ(cache.RefreshMemoList(""), 2);
  EXPECT_EQ(rig.journal.entries,
            (std::vector<std::string>{"TOPS_PutTags(1, 1: 100=8)", CategoryRead,
                                      "TOPS_GetTags(1, 8)", Read(101), Read(102)}));
  EXPECT_TRUE(cache.LastDownloadComplete());
}

TEST(Marks, AFullQueueRefusesTheNextMark) {
  // 129 memos marked twice over, with flushes that fail and keep the queue.
  test::LinkRig rig;
  Hold(rig, 129);
  rig.Conditions().lowBattery = true;  // PutTags refused with 7; reads still work
  rig.BeginSession();
  MemoListCache& cache = rig.link.memoList;
  int marked = 0;
  bool refused = false;
  // The first round queues 129 marks. The second refresh cannot send them and keeps them, but its
  // new entries are unmarked, so the same memos can be queued again. 129 + 127 = 256 fills the
  // queue, and the memo at k = 127 is refused.
  for (int refresh = 0; refresh < 2 && !refused; ++refresh) {
    ASSERT_EQ(cache.RefreshMemoList(""), 129);
    for (int k = 0; k < 129 && !refused; ++k) {
      SteppedMemo memo;
      (void)cache.StepMemo(true, memo);
      refused = !cache.MarkForDeletion();
      // The refused mark is not counted.
      marked += refused ? 0 : 1;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(marked, 256);
  EXPECT_EQ(cache.Pending().count, 256);
  // The refused memo keeps its state; the last queued entry is the 127th memo of the second
  // round (the flush ran before it).
  EXPECT_EQ(cache.Cache().entries[127].state, LiveState);
  // The queue's last place, 255, holds memo 226.
  EXPECT_EQ(cache.Pending().At(255), (TagEntry{100 + 126, MarkedState}));
}

struct RefreshRow {
  const char* name;
  const char* password;                       // typed on the configuration panel
  std::optional<std::string> devicePassword;  // the organizer is locked until it comes
  std::optional<int32_t> getTagsRefusal;      // every GetTags refused with this code
  std::optional<int16_t> memos;               // nullopt: the refresh fails, said as locked
  std::vector<std::string> journal;
  ErrorKind refusal = ErrorKind::Locked;  // the failure's kind, when it fails
};
void PrintTo(const RefreshRow& row, std::ostream* out) {
  *out << row.name;
}

class RefreshOutcomes : public testing::TestWithParam<RefreshRow> {};

TEST_P(RefreshOutcomes, UnlockOnceThenReadOrGiveUp) {
  const RefreshRow& row = GetParam();
  test::LinkRig rig;
  Hold(rig, 1);
  if (row.devicePassword) {
    rig.Conditions().password = row.devicePassword;
  }
  if (row.getTagsRefusal) {
    rig.Conditions().refusals.push_back({wire::Op::GetTags, *row.getTagsRefusal, std::nullopt});
  }
  rig.BeginSession();
  const Result<int16_t> result = rig.link.memoList.RefreshMemoList(row.password);
  if (row.memos) {
    EXPECT_EQ(result, *row.memos);
  } else {
    EXPECT_EQ(FailureKind(result), row.refusal);
    EXPECT_EQ(result.Reason(), LockedMessage);
  }
  EXPECT_EQ(rig.journal.entries, row.journal);
  EXPECT_EQ(rig.link.memoList.Cache().position, -1);
}

// The journal line of asking why a call failed. It follows a failed tag list, unlock or sending of
// marks, but not a refused memo read.
const std::string Unexpected = "TOPS_GetUnexpectedResponse()";
// The journal line of sending the password, which the line itself does not show.
const std::string Unlock = "TOPS_PutCommand(0)";

INSTANTIATE_TEST_SUITE_P(
    Rows, RefreshOutcomes,
    testing::Values(
        RefreshRow{"no_password_flags_8",
                   "",
                   std::nullopt,
                   std::nullopt,
                   1,
                   {CategoryRead, "TOPS_GetTags(1, 8)", Read(100)}},
        RefreshRow{"a_password_flags_264",
                   "pw",
                   std::nullopt,
                   std::nullopt,
                   1,
                   {CategoryRead, "TOPS_GetTags(1, 264)", Read(100)}},
        RefreshRow{"locked_without_password",
                   "",
                   "pw",
                   std::nullopt,
                   std::nullopt,
                   {CategoryRead, "TOPS_GetTags(1, 8)", Unexpected}},
        RefreshRow{"locked_and_the_right_password",
                   "pw",
                   "pw",
                   std::nullopt,
                   1,
                   {CategoryRead, "TOPS_GetTags(1, 264)", Unexpected, Unlock, CategoryRead,
                    "TOPS_GetTags(1, 264)", Read(100)}},
        RefreshRow{"locked_and_a_wrong_password",
                   "nope",
                   "pw",
                   std::nullopt,
                   std::nullopt,
                   {CategoryRead, "TOPS_GetTags(1, 264)", Unexpected, Unlock, Unexpected}},
        // The organizer takes the password and still says it is locked: one retry, no more.
        RefreshRow{"password_taken_but_still_locked",
                   "pw",
                   std::nullopt,
                   0,
                   std::nullopt,
                   {CategoryRead, "TOPS_GetTags(1, 264)", Unexpected, Unlock, CategoryRead,
                    "TOPS_GetTags(1, 264)", Unexpected}},
        RefreshRow{"another_error_is_shown_and_not_unlocked",
                   "pw",
                   std::nullopt,
                   5,
                   std::nullopt,
                   {CategoryRead, "TOPS_GetTags(1, 264)", Unexpected, "message: Bad Usage"},
                   ErrorKind::Refused}),
    [](const testing::TestParamInfo<RefreshRow>& row) { return row.param.name; });

TEST(RefreshMemoList, AFailedTagDownloadKeepsTheCacheFromBefore) {
  MarksRig marks;
  marks.rig.Conditions().refusals.push_back({wire::Op::GetTags, code::BadUsage, 1});
  EXPECT_EQ(FailureKind(marks.cache.RefreshMemoList("")), ErrorKind::Refused);
  EXPECT_EQ(marks.cache.Cache().count, 3);
  EXPECT_EQ(marks.cache.Cache().position, -1);
  SteppedMemo memo;
  EXPECT_EQ(marks.cache.StepMemo(true, memo), NavAtFirst);
  EXPECT_EQ(memo.title, "Memo 0");
}

// The number of frames answered before the line goes silent decides which call of the refresh
// fails.
struct LineFailureRow {
  const char* name;
  const char* password;                       // typed on the configuration panel
  std::optional<std::string> devicePassword;  // the organizer is locked until it comes
  bool marked;                                // memo 101 is marked before the refresh
  uint64_t framesBeforeSilence;               // the Begin included
  std::vector<std::string> journal;
};
void PrintTo(const LineFailureRow& row, std::ostream* out) {
  *out << row.name;
}

class LineFailures : public testing::TestWithParam<LineFailureRow> {};

// An organizer that stops answering refused nothing: no lock, no message, and the cache, its
// position and the queue stay as the user left them.
TEST_P(LineFailures, AreNoLockAndChangeNothing) {
  const LineFailureRow& row = GetParam();
  MarksRig marks;
  marks.Step();  // memo 101
  if (row.marked) {
    EXPECT_TRUE(marks.cache.MarkForDeletion());
  }
  if (row.devicePassword) {
    marks.rig.Conditions().password = row.devicePassword;
  }
  marks.rig.LineDiesAfter(row.framesBeforeSilence);
  marks.rig.BeginSession();
  marks.rig.journal.Clear();
  const Result<int16_t> refreshed = marks.cache.RefreshMemoList(row.password);
  EXPECT_EQ(FailureKind(refreshed), ErrorKind::Unreachable);
  EXPECT_EQ(refreshed.Reason(), StoppedAnsweringDetail);
  EXPECT_EQ(marks.rig.journal.entries, row.journal);
  EXPECT_EQ(marks.cache.Cache().count, 3);
  EXPECT_EQ(marks.cache.Cache().position, 1);
  EXPECT_EQ(marks.Queue(),
            row.marked ? std::vector<std::string>{"101=8"} : std::vector<std::string>{});
  EXPECT_FALSE(marks.cache.LastDownloadComplete());
}

// With one frame only the Begin is answered: the category read fails, but the refresh goes on and
// ends at the tag list. With three the refusal of the tags still arrives and the password gets no
// answer. With five the unlock and the second category read succeed, and the second tag list is
// the one that fails. A queued mark goes out first, so there one frame ends the refresh before the
// categories are read.
INSTANTIATE_TEST_SUITE_P(
    Rows, LineFailures,
    testing::Values(LineFailureRow{"tag_list_unanswered",
                                   "",
                                   std::nullopt,
                                   false,
                                   2,
                                   {CategoryRead, "TOPS_GetTags(1, 8)", Unexpected}},
                    LineFailureRow{"category_read_unanswered",
                                   "",
                                   std::nullopt,
                                   false,
                                   1,
                                   {CategoryRead, "TOPS_GetTags(1, 8)", Unexpected}},
                    LineFailureRow{
                        "password_unanswered",
                        "pw",
                        "pw",
                        false,
                        3,
                        {CategoryRead, "TOPS_GetTags(1, 264)", Unexpected, Unlock, Unexpected}},
                    LineFailureRow{"tag_list_unanswered_after_the_unlock",
                                   "pw",
                                   "pw",
                                   false,
                                   5,
                                   {CategoryRead, "TOPS_GetTags(1, 264)", Unexpected, Unlock,
                                    CategoryRead, "TOPS_GetTags(1, 264)", Unexpected}},
                    LineFailureRow{"marks_unanswered",
                                   "",
                                   std::nullopt,
                                   true,
                                   1,
                                   {"TOPS_PutTags(1, 1: 101=8)", Unexpected}}),
    [](const testing::TestParamInfo<LineFailureRow>& row) { return row.param.name; });

TEST(Flush, AFailureOtherThanTheLockStillDownloadsAndKeepsTheMarks) {
  MarksRig marks;
  EXPECT_TRUE(marks.cache.MarkForDeletion());  // 100
  marks.rig.Conditions().lowBattery = true;
  marks.rig.journal.Clear();
  // Still three: the mark was refused, so the organizer goes on listing memo 100.
  EXPECT_EQ(marks.cache.RefreshMemoList(""), 3);
  EXPECT_EQ(
      marks.rig.journal.entries,
      (std::vector<std::string>{"TOPS_PutTags(1, 1: 100=8)", Unexpected,
                                "message: Low battery. Unable to complete operation", CategoryRead,
                                "TOPS_GetTags(1, 8)", Read(100), Read(101), Read(102)}));
  // The next refresh sends the kept mark again, with the new one.
  marks.rig.Conditions().lowBattery = false;
  // The refresh put the position before the first memo, so it takes two steps to reach 101.
  marks.Step();
  marks.Step();  // memo 101
  EXPECT_TRUE(marks.cache.MarkForDeletion());
  marks.rig.journal.Clear();
  EXPECT_EQ(marks.cache.RefreshMemoList(""), 1);
  EXPECT_EQ(marks.rig.journal.entries.front(), "TOPS_PutTags(1, 2: 100=8 101=8)");
  // Looks in the organizer's own store, where both marked memos are gone.
  EXPECT_EQ(marks.rig.Memos().size(), 1u);
}

TEST(Flush, ALockedOrganizerEndsTheRefreshWithoutAPassword) {
  MarksRig marks;
  EXPECT_TRUE(marks.cache.MarkForDeletion());
  marks.rig.Conditions().password = "pw";
  marks.rig.BeginSession();  // locked from this session on
  marks.rig.journal.Clear();
  EXPECT_EQ(FailureKind(marks.cache.RefreshMemoList("")), ErrorKind::Locked);
  EXPECT_EQ(marks.rig.journal.entries,
            (std::vector<std::string>{"TOPS_PutTags(1, 1: 100=8)", Unexpected}));
  // Queue, cache and position as they were.
  EXPECT_EQ(marks.Queue(), std::vector<std::string>{"100=8"});
  EXPECT_EQ(marks.cache.Cache().count, 3);
  EXPECT_EQ(marks.cache.Cache().position, 0);
}

TEST(Flush, ALockedOrganizerTakesThePasswordAndThenTheMarks) {
  MarksRig marks;
  EXPECT_TRUE(marks.cache.MarkForDeletion());
  marks.rig.Conditions().password = "pw";
  marks.rig.BeginSession();
  marks.rig.journal.Clear();
  // The refused marks stay queued, so they can be sent again after the unlock and before the list
  // is read. Memo 100 is then gone and two are left.
  EXPECT_EQ(marks.cache.RefreshMemoList("pw"), 2);
  EXPECT_EQ(marks.rig.journal.entries,
            (std::vector<std::string>{"TOPS_PutTags(1, 1: 100=8)", Unexpected, Unlock,
                                      "TOPS_PutTags(1, 1: 100=8)", CategoryRead,
                                      "TOPS_GetTags(1, 264)", Read(101), Read(102)}));
}

TEST(ResetPendingTags, EmptiesTheQueue) {
  MarksRig marks;
  EXPECT_TRUE(marks.cache.MarkForDeletion());
  marks.cache.ResetPendingTags();
  EXPECT_EQ(marks.cache.Pending().count, 0);
  EXPECT_FALSE(marks.cache.Pending().dirty);
  marks.rig.journal.Clear();
  EXPECT_EQ(marks.cache.RefreshMemoList(""), 3);
  // The refresh starts with the category read, so no PutTags went out, and all three memos are
  // still listed.
  EXPECT_EQ(marks.rig.journal.entries.front(), CategoryRead);
}

// The bar counts the memos read of the memos listed; a read that fails ends the count with
// the walk.
TEST(RefreshProgress, CountsTheMemosReadOfTheMemosListed) {
  for (const bool thirdFails : {false, true}) {
    SCOPED_TRACE(thirdFails ? "the third read fails" : "every read succeeds");
    test::LinkRig rig;
    Hold(rig, 6, {4});  // five memos listed, a tombstone between them
    test::RecordingProgress progress;
    TopsLibrary library = rig.library;
    library.TOPS_GetRecord = [&rig, thirdFails](int32_t type, int32_t id, int32_t* status,
                                                uint8_t* record) {
      // The tombstone is 104, so 102 is the third of the five memos listed: 100, 101, 102, 103 and
      // 105.
      if (thirdFails && type == MemoRecordType && id == 102) {
        rig.Conditions().refusals.push_back({wire::Op::GetRecord, code::NoRecord, 1});
      }
      return rig.library.TOPS_GetRecord(type, id, status, record);
    };
    MemoListCache cache({library, rig.messages, progress}, rig.link.sessions, rig.link.categories);
    rig.BeginSession();
    // Five in both cases, since a failed read does not lower the number listed.
    EXPECT_EQ(cache.RefreshMemoList(""), 5);
    // The total is 5 and not 6, as the tombstone is left out. A refused third read stops after
    // step 2, but the finish is still reported.
    const std::vector<std::string> expected =
        thirdFails ? std::vector<std::string>{"start 5", "step 1", "step 2", "finish"}
                   : std::vector<std::string>{"start 5", "step 1", "step 2", "step 3",
                                              "step 4",  "step 5", "finish"};
    EXPECT_EQ(progress.reports, expected);
  }
}

}  // namespace
}  // namespace orlisk
