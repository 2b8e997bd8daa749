// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Every response code the organizer can send reaches ReadDeviceResponse through the real line:
// what SendMemo returns, which messages the user sees (in order) and what got stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Organizer.h"
#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

// Sends one memo per table row to a simulator started with that row's flags, then compares the
// kind of failure, the messages in order and the titles in the store. One test body serves both
// suites: the first mostly varies the code that refuses ID requests, the second puts the simulator
// in a condition such as low battery or a memory limit. Messages and store are compared after the
// session has closed.
struct CodeRow {
  std::string name;
  std::vector<std::string> flags;
  std::optional<ErrorKind> failure;  // of SendMemo; nullopt: every part stored
  std::vector<int32_t> shownCodes;   // ResponseMessage of each, in order
  std::vector<std::string> storedTitles;
  std::size_t bodyLength = MemoPartLength + 1;  // two parts
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in CodeRow's namespace;
// failures then print the row's name.
void PrintTo(const CodeRow& row, std::ostream* out) {
  *out << row.name;
}

class ResponseCodeTest : public LinkFixture, public testing::WithParamInterface<CodeRow> {};

// A row's memo has two parts unless it says otherwise, so a refusal of every ID request shows
// its message once per part.
TEST_P(ResponseCodeTest, SendMemoReportsTheCode) {
  const CodeRow& row = GetParam();
  StartSimulator(row.flags);
  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  // One result covers the whole memo: a single refused part makes it a failure even when the other
  // part was stored.
  EXPECT_EQ(FailureKind(link_.upload.SendMemo("Memo", std::string(row.bodyLength, 'm'), 3)),
            row.failure);
  link_.sessions.CloseLinkSession();

  std::vector<std::string> expected;
  // Rows name codes, not wording; a row whose code has no message leaves the list empty although
  // the send fails.
  for (const int32_t code : row.shownCodes) {
    expected.emplace_back(ResponseMessage(code));
  }
  EXPECT_EQ(Messages(), expected);
  std::vector<std::string> stored;
  for (const ListedMemo& memo : ListedMemos()) {
    stored.push_back(memo.title);
  }
  // Comparing whole vectors also catches a part stored twice or out of order.
  EXPECT_EQ(stored, row.storedTitles);
}

std::vector<std::string> RefuseIds(int code) {
  // Without a count the refusal meets every ID request; a suffix, as in "get-sys-info=5:1", limits
  // it to the first.
  return {"--refuse", "get-sys-info=" + std::to_string(code)};
}

const std::vector<std::string> BothParts = {"Memo  1 of 2", "Memo  2 of 2"};
const std::vector<std::string> FirstPart = {"Memo  1 of 2"};
const std::vector<std::string> SecondPart = {"Memo  2 of 2"};

// Codes 2, 4 and 7 come back as NoRoom, 0 as Locked and the others as Refused. The row refusing
// just the first part shows that the upload still goes on to the second. Row names become test
// names, so they must be unique within a suite and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Codes, ResponseCodeTest,
    testing::Values(CodeRow{"code_0_locked", RefuseIds(0), ErrorKind::Locked, {}, {}},
                    CodeRow{"code_1_no_record", RefuseIds(1), ErrorKind::Refused, {1, 1}, {}},
                    CodeRow{"code_2_no_memory", RefuseIds(2), ErrorKind::NoRoom, {2, 2}, {}},
                    CodeRow{"code_3_busy_has_no_message", RefuseIds(3), ErrorKind::Refused, {}, {}},
                    CodeRow{"code_4_id_table_full", RefuseIds(4), ErrorKind::NoRoom, {4, 4}, {}},
                    CodeRow{"code_5_bad_usage", RefuseIds(5), ErrorKind::Refused, {5, 5}, {}},
                    CodeRow{"code_6_incorrect_size", RefuseIds(6), ErrorKind::Refused, {6, 6}, {}},
                    CodeRow{"code_7_low_battery", RefuseIds(7), ErrorKind::NoRoom, {7, 7}, {}},
                    CodeRow{
                        "code_8_unknown_has_no_message", RefuseIds(8), ErrorKind::Refused, {}, {}},
                    CodeRow{"only_the_first_part_refused",
                            {"--refuse", "get-sys-info=5:1"},
                            ErrorKind::Refused,
                            {5},
                            SecondPart},
                    CodeRow{"no_refusal", {}, std::nullopt, {}, BothParts}),
    [](const auto& row) { return row.param.name; });

// In the last row the body is one byte over two full parts, so it makes three. Part 1 is stored,
// part 2 gets the second ID but finds the memory full (code 2), and part 3 finds no ID left (code
// 4); both are NoRoom, and the messages keep that order.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ResponseCodeTest,
    testing::Values(
        CodeRow{"low_battery", {"--low-battery"}, ErrorKind::NoRoom, {7, 7}, {}},
        CodeRow{"memory_full_after_one_memo",
                {"--memory-limit", "1"},
                ErrorKind::NoRoom,
                {2},
                FirstPart},
        CodeRow{
            "id_table_full_after_one_grant", {"--max-ids", "1"}, ErrorKind::NoRoom, {4}, FirstPart},
        CodeRow{"memory_then_ids_run_out",
                {"--memory-limit", "1", "--max-ids", "2"},
                ErrorKind::NoRoom,
                {2, 4},
                {"Memo  1 of 3"},
                2 * MemoPartLength + 1}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace orlisk::test
