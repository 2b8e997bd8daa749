// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Every response code the organizer sends, each under the condition that produces it.

#include <gtest/gtest.h>

#include "tests/sim/DeviceHarness.h"

namespace orlisk::sim {
namespace {

using wire::Op;

struct CodeRow {
  const char* name;
  DeviceConditions conditions;
  std::vector<Raw> before;  // sent after Begin, answers not looked at
  Raw request;
  int32_t code;
};
void PrintTo(const CodeRow& row, std::ostream* out) {
  *out << row.name;
}

class ResponseCode : public testing::TestWithParam<CodeRow> {};

TEST_P(ResponseCode, IsSentUnderItsCondition) {
  const CodeRow& row = GetParam();
  DeviceHarness harness(row.conditions);
  ASSERT_TRUE(harness.Begin().has_value());
  for (const Raw& raw : row.before) {
    ASSERT_TRUE(harness.Call(raw).has_value());
  }
  const auto response = harness.Call(row.request);
  ASSERT_TRUE(response.has_value());
  EXPECT_TRUE(response->refused);
  EXPECT_EQ(response->responseCode, row.code);
}

DeviceConditions Password(std::string password) {
  DeviceConditions c;
  c.password = std::move(password);
  return c;
}
DeviceConditions LowBattery() {
  DeviceConditions c;
  c.lowBattery = true;
  return c;
}
DeviceConditions MemoryLimit(std::size_t n) {
  DeviceConditions c;
  c.memoryLimit = n;
  return c;
}
DeviceConditions MaxIds(int64_t n) {
  DeviceConditions c;
  c.maxIds = n;
  return c;
}
DeviceConditions Refuse(Op op, int32_t code) {
  DeviceConditions c;
  c.refusals.push_back({op, code, std::nullopt});
  return c;
}

Raw Truncated(Raw raw) {
  raw.payload.pop_back();
  return raw;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResponseCode,
    testing::Values(
        CodeRow{"locked organizer refuses the tag list",
                Password("secret"),
                {},
                RawOf(ListTags(ListMemosFlag | PasswordSetFlag)),
                code::Locked},
        CodeRow{"locked organizer refuses a record id",
                Password("secret"),
                {},
                RawOf(Grant(5)),
                code::Locked},
        CodeRow{"wrong password keeps it locked",
                Password("secret"),
                {},
                RawOf(Unlock("secreT")),
                code::Locked},
        CodeRow{"password prefix is wrong",
                Password("secret"),
                {},
                RawOf(Unlock("secre")),
                code::Locked},
        CodeRow{"unknown memo id",
                {},
                {},
                RawOf(wire::GetRecordRequest{MemoRecordType, 99}),
                code::NoRecord},
        CodeRow{"category record other than id 1",
                {},
                {},
                RawOf(wire::GetRecordRequest{CategoryRecordType, 2}),
                code::NoRecord},
        CodeRow{"memory full",
                MemoryLimit(0),
                {RawOf(Grant(2))},
                RawOf(Put(1, "t", "ab")),
                code::NoMemory},
        CodeRow{"busy only when told", Refuse(Op::GetTags, 3), {}, RawOf(ListTags()), code::Busy},
        CodeRow{"id table full", MaxIds(1), {RawOf(Grant(0))}, RawOf(Grant(0)), code::IdTableFull},
        CodeRow{"no ids at all", MaxIds(0), {}, RawOf(Grant(0)), code::IdTableFull},
        CodeRow{"unknown info code",
                {},
                {},
                RawOf(wire::GetSysInfoRequest{31, MakeRecordIdRequest(0)}),
                code::BadUsage},
        CodeRow{"record size beyond a memo", {}, {}, RawOf(Grant(3585)), code::BadUsage},
        CodeRow{"tag flags other than 8 and 264", {}, {}, RawOf(ListTags(9)), code::BadUsage},
        CodeRow{"tags of another record type",
                {},
                {},
                RawOf(wire::GetTagsRequest{CategoryRecordType, ListMemosFlag}),
                code::BadUsage},
        CodeRow{"unknown record type", {}, {}, RawOf(wire::GetRecordRequest{2, 1}), code::BadUsage},
        CodeRow{
            "unknown command byte", {}, {}, RawOf(wire::PutCommandRequest{1, {}}), code::BadUsage},
        CodeRow{"unknown tag state", {}, {}, RawOf(Mark({{1, 4}})), code::BadUsage},
        CodeRow{
            "category past 7", {}, {RawOf(Grant(0))}, RawOf(Put(1, "t", "", 8)), code::BadUsage},
        CodeRow{"title longer than 256",
                {},
                {RawOf(Grant(0))},
                RawOf(Put(1, std::string(257, 't'), "")),
                code::BadUsage},
        CodeRow{"payload cut short",
                {},
                {},
                Truncated(RawOf(wire::GetRecordRequest{MemoRecordType, 1})),
                code::BadUsage},
        CodeRow{"unknown op", {}, {}, Raw{0x09, {}}, code::BadUsage},
        CodeRow{"body length differs from the size asked for",
                {},
                {RawOf(Grant(3))},
                RawOf(Put(1, "t", "abcd")),
                code::WrongSize},
        CodeRow{"id never granted", {}, {}, RawOf(Put(7, "t", "")), code::WrongSize},
        CodeRow{
            "low battery refuses a record id", LowBattery(), {}, RawOf(Grant(0)), code::LowBattery},
        CodeRow{"low battery refuses a store",
                LowBattery(),
                {},
                RawOf(Put(1, "t", "")),
                code::LowBattery},
        CodeRow{"low battery refuses tag changes",
                LowBattery(),
                {},
                RawOf(Mark({{1, 8}})),
                code::LowBattery},
        CodeRow{"any other value when told",
                Refuse(Op::PutRecord, -12345),
                {},
                RawOf(Put(1, "t", "")),
                -12345}),
    [](const auto& row) { return TestName(row.param.name); });

TEST(ResponseCode, LowBatteryStillReads) {
  DeviceConditions conditions;
  conditions.lowBattery = true;
  DeviceHarness harness(conditions);
  ASSERT_TRUE(harness.Begin());
  const auto tags = harness.Call(ListTags());
  ASSERT_TRUE(tags);
  EXPECT_FALSE(tags->refused);
  const auto categories = harness.Call(wire::GetRecordRequest{CategoryRecordType, 1});
  ASSERT_TRUE(categories);
  EXPECT_FALSE(categories->refused);
}

TEST(ResponseCode, ForcedRefusalCountsDownThenExecutes) {
  DeviceConditions conditions;
  conditions.refusals.push_back({Op::GetSysInfo, code::IdTableFull, 2});
  DeviceHarness harness(conditions);
  ASSERT_TRUE(harness.Begin());
  for (int i = 0; i < 2; ++i) {
    const auto refused = harness.Call(Grant(0));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->responseCode, code::IdTableFull);
  }
  const auto granted = harness.Call(Grant(0));
  ASSERT_TRUE(granted);
  EXPECT_FALSE(granted->refused);
  EXPECT_EQ(granted->recordId, FirstRecordId);  // the refused requests used up no id
}

TEST(ResponseCode, MemoryLimitCountsNewMemosOnly) {
  DeviceConditions conditions;
  conditions.memoryLimit = 1;
  DeviceHarness harness(conditions);
  ASSERT_TRUE(harness.Begin());
  const auto id = harness.StoreMemo("one", "abc");
  ASSERT_TRUE(id);
  const auto again = harness.Call(Put(*id, "one, again", "xyz"));  // same size, same id
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->refused);
  EXPECT_EQ(harness.store.State().memos.at(*id).title, "one, again");
  EXPECT_FALSE(harness.StoreMemo("two", "abc").has_value());
}

}  // namespace
}  // namespace orlisk::sim
