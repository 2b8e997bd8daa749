// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Sessions, the duplicate cache, the lock, records and tags of the simulated organizer.

#include <gtest/gtest.h>

#include "tests/sim/DeviceHarness.h"

namespace orlisk::sim {
namespace {

using wire::Op;

// ---- Sessions and the duplicate cache -------------------------------------------------------

TEST(Session, RepeatedSequenceIsAnsweredFromTheCacheAndStoresOnce) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  const auto granted = h.Call(Grant(5));
  ASSERT_TRUE(granted);
  const Raw put = RawOf(Put(granted->recordId, "Trip", "hello"));
  const auto first = h.Send(TestSession, 2, put);
  const auto retry = h.Send(TestSession, 2, put);
  ASSERT_TRUE(first && retry);
  EXPECT_TRUE(first->executed);
  EXPECT_FALSE(retry->executed);
  EXPECT_EQ(retry->frame, first->frame);
  EXPECT_EQ(h.store.State().memos.size(), 1u);
  EXPECT_EQ(h.log.size(), 1u);  // one "stored" line
}

TEST(Session, CacheAnswersEvenWhenTheRetryWouldNowBeRefused) {
  DeviceConditions conditions;
  conditions.maxIds = 1;
  DeviceHarness h(conditions);
  ASSERT_TRUE(h.Begin());
  const Raw grant = RawOf(Grant(0));
  const auto first = h.Send(TestSession, 1, grant);
  const auto retry = h.Send(TestSession, 1, grant);
  ASSERT_TRUE(first && retry);
  EXPECT_EQ(retry->frame, first->frame);
  const auto answer = DecodeAnswer(retry->frame);
  ASSERT_TRUE(answer && answer->response);
  EXPECT_FALSE(answer->response->refused);
}

TEST(Session, AnswerCarriesSessionSequenceAndResponseOp) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  const auto answer = h.Send(TestSession, 7, RawOf(ListTags()));
  ASSERT_TRUE(answer);
  const auto decoded = DecodeAnswer(answer->frame);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->header, (wire::Header{TestSession, 7, 0x87}));
}

struct DropRow {
  const char* name;
  bool begin;  // a session was started first
  uint32_t session;
  uint8_t op;
};
void PrintTo(const DropRow& row, std::ostream* out) {
  *out << row.name;
}

class Dropped : public testing::TestWithParam<DropRow> {};

TEST_P(Dropped, FrameGetsNoAnswer) {
  const DropRow& row = GetParam();
  DeviceHarness h;
  if (row.begin) {
    ASSERT_TRUE(h.Begin());
  }
  const Raw request{row.op, RawOf(ListTags()).payload};
  EXPECT_FALSE(h.Send(row.session, 1, request).has_value());
  EXPECT_TRUE(h.Send(TestSession, 1, RawOf(ListTags())).has_value() == row.begin);
}

INSTANTIATE_TEST_SUITE_P(Rows, Dropped,
                         testing::Values(DropRow{"foreign session", true, TestSession + 1, 0x07},
                                         DropRow{"no session begun yet", false, TestSession, 0x07},
                                         DropRow{"a response frame", true, TestSession, 0x87}),
                         [](const auto& row) { return TestName(row.param.name); });

TEST(Session, NewBeginAdoptsItsIdAndClearsTheCache) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin(1));
  const Raw grant = RawOf(Grant(0));
  ASSERT_TRUE(h.Send(1, 1, grant));
  ASSERT_TRUE(h.Begin(2));
  EXPECT_FALSE(h.Send(1, 2, grant).has_value());  // the old session is gone
  const auto second = h.Send(2, 1, grant);        // sequence 1 again, but a new session
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->executed);
  EXPECT_EQ(h.store.State().nextRecordId, FirstRecordId + 2);
}

TEST(Session, EndClosesTheSession) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  const auto ended = h.Call(wire::EndRequest{});
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended->refused);
  EXPECT_FALSE(h.Call(ListTags()).has_value());
}

TEST(Session, BeginWithAnotherModeIsRefusedAndKeepsTheSession) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  const auto answer = h.Send(TestSession + 1, 0, RawOf(wire::BeginRequest{2, "x"}));
  ASSERT_TRUE(answer);
  const auto decoded = DecodeAnswer(answer->frame);
  ASSERT_TRUE(decoded && decoded->response);
  EXPECT_EQ(decoded->response->responseCode, code::BadUsage);
  EXPECT_EQ(h.device.Session(), TestSession);
}

TEST(Session, ForcedRefusalOfBeginOpensNothing) {
  DeviceConditions conditions;
  conditions.refusals.push_back(Refusal{Op::Begin, code::Busy, 2});
  DeviceHarness h(conditions);
  for (const uint32_t refused : {TestSession, TestSession + 1}) {
    const auto begun = h.Begin(refused);
    ASSERT_TRUE(begun);
    EXPECT_EQ(begun->responseCode, code::Busy);
    EXPECT_FALSE(h.device.Session().has_value());
    // Nothing of the refused session is answered, and nothing is granted or stored.
    EXPECT_FALSE(h.Call(ListTags()).has_value());
    EXPECT_FALSE(h.Call(Grant(5)).has_value());
    EXPECT_EQ(h.store.State(), FreshState());
  }
  const auto third = h.Begin(TestSession + 2);  // each refused Begin took one of the two
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->refused);
  EXPECT_TRUE(h.StoreMemo("After", "x").has_value());
}

// ---- Lock -----------------------------------------------------------------------------------

TEST(Lock, PasswordUnlocksForTheSessionOnly) {
  DeviceConditions conditions;
  conditions.password = "8charsPW";
  DeviceHarness h(conditions);
  ASSERT_TRUE(h.Begin());
  EXPECT_TRUE(h.device.Locked());
  const auto unlocked = h.Call(Unlock("8charsPW"));
  ASSERT_TRUE(unlocked);
  EXPECT_FALSE(unlocked->refused);
  const auto tags = h.Call(ListTags(ListMemosFlag | PasswordSetFlag));
  ASSERT_TRUE(tags);
  EXPECT_FALSE(tags->refused);

  ASSERT_TRUE(h.Begin(TestSession + 1));
  EXPECT_TRUE(h.device.Locked());
  const auto again = h.Call(ListTags());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->responseCode, code::Locked);
}

TEST(Lock, EmptyPasswordIsEightZeroBytes) {
  DeviceConditions conditions;
  conditions.password = "";
  DeviceHarness h(conditions);
  ASSERT_TRUE(h.Begin());
  const auto unlocked = h.Call(Unlock(""));
  ASSERT_TRUE(unlocked);
  EXPECT_FALSE(unlocked->refused);
}

TEST(Lock, WithoutPasswordAnyUnlockIsTaken) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  EXPECT_FALSE(h.device.Locked());
  const auto unlocked = h.Call(Unlock("whatever"));
  ASSERT_TRUE(unlocked);
  EXPECT_FALSE(unlocked->refused);
}

// ---- Records --------------------------------------------------------------------------------

TEST(Records, GrantsFreshIdsAndStoresTheMemo) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  const auto first = h.StoreMemo("Trip  1 of 2", std::string(3584, 'x'), 5);
  const auto second = h.StoreMemo("Trip  2 of 2", "", 5);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*second, *first + 1);
  const auto read = h.Call(wire::GetRecordRequest{MemoRecordType, *first});
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->refused);
  EXPECT_EQ(read->recordType, MemoRecordType);
  EXPECT_EQ(read->status, 0);
  EXPECT_EQ(read->memo, (wire::CompactMemo{5, "Trip  1 of 2", std::string(3584, 'x')}));
  EXPECT_EQ(h.store.State().grants.at(*second), 25);
}

TEST(Records, CategoryRecordCarriesTheEightNames) {
  DeviceHarness h;
  StoreState state = h.store.State();
  state.categories[3] = "Sixteen bytes!!!";
  state.categories[7] = "";
  ASSERT_TRUE(h.store.Commit(state).Ok());
  ASSERT_TRUE(h.Begin());
  const auto read = h.Call(wire::GetRecordRequest{CategoryRecordType, CategoryRecordId});
  ASSERT_TRUE(read);
  ASSERT_FALSE(read->refused);
  EXPECT_EQ(read->recordType, CategoryRecordType);
  for (std::size_t k = 0; k < CategoryCount; ++k) {
    const CategorySlot slot = SlotOf(read->categories, k);
    EXPECT_EQ(slot.Code(), 128 + k) << "slot " << k;
    EXPECT_EQ(slot.Name(), state.categories[k]) << "slot " << k;
  }
  EXPECT_EQ(read->categories[51], 128);
  EXPECT_EQ(read->categories[177], 135);
  for (std::size_t i : {0u, 33u, 178u, 183u}) {
    EXPECT_EQ(read->categories[i], 0) << "offset " << i;
  }
}

// ---- Tags -----------------------------------------------------------------------------------

TEST(Tags, MarkDeletesAtOnceAndLeavesATombstone) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  const auto a = h.StoreMemo("a", "1");
  const auto b = h.StoreMemo("b", "2");
  const auto c = h.StoreMemo("c", "3");
  ASSERT_TRUE(a && b && c);
  const auto marked = h.Call(Mark({{*b, MarkedState}, {*c, LiveState}}));
  ASSERT_TRUE(marked);
  EXPECT_FALSE(marked->refused);
  const auto tags = h.Call(ListTags());
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->tags,
            (std::vector<TagEntry>{{*a, LiveState}, {*b, DeletedState}, {*c, LiveState}}));
  const auto gone = h.Call(wire::GetRecordRequest{MemoRecordType, *b});
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->responseCode, code::NoRecord);
  EXPECT_EQ(h.log.back(), "deleted memo " + std::to_string(*b));
}

TEST(Tags, MarkOfAMemoAlreadyGoneIsNoError) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  const auto marked = h.Call(Mark({{12345, MarkedState}}));
  ASSERT_TRUE(marked);
  EXPECT_FALSE(marked->refused);
  EXPECT_TRUE(h.store.State().tombstones.empty());
}

TEST(Tags, UnknownStateRefusesTheWholeList) {
  DeviceHarness h;
  ASSERT_TRUE(h.Begin());
  const auto a = h.StoreMemo("a", "1");
  ASSERT_TRUE(a);
  const auto marked = h.Call(Mark({{*a, MarkedState}, {*a, 2}}));
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->responseCode, code::BadUsage);
  EXPECT_TRUE(h.store.State().memos.contains(*a));
}

TEST(Tags, KeepsTheNewest32TombstonesAndListsAtMost256ByAscendingId) {
  DeviceHarness h;
  StoreState state = h.store.State();
  for (int32_t id = 1; id <= 300; ++id) {
    state.memos[id] = StoredMemo{0, LiveState, "m", ""};
    state.grants[id] = 25;
  }
  state.nextRecordId = 301;
  ASSERT_TRUE(h.store.Commit(state).Ok());
  ASSERT_TRUE(h.Begin());
  std::vector<TagEntry> marks;
  for (int32_t id = 1; id <= 40; ++id) {
    marks.push_back({id, MarkedState});
  }
  ASSERT_TRUE(h.Call(Mark(marks)));
  const std::deque<int32_t>& tombstones = h.store.State().tombstones;
  ASSERT_EQ(tombstones.size(), TombstoneCapacity);
  EXPECT_EQ(tombstones.front(), 9);
  EXPECT_EQ(tombstones.back(), 40);

  const auto tags = h.Call(ListTags());
  ASSERT_TRUE(tags);
  ASSERT_EQ(tags->tags.size(), 256u);
  EXPECT_EQ(tags->tags.front(), (TagEntry{9, DeletedState}));
  EXPECT_EQ(tags->tags[32], (TagEntry{41, LiveState}));
  EXPECT_EQ(tags->tags.back(), (TagEntry{264, LiveState}));
}

}  // namespace
}  // namespace orlisk::sim
