// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The time-outs as built, worked out by hand from 10 bits a byte and the frame sizes: an
// answer frame counts every byte as escaped, because memo text full of '~' is escaped whole.

#include "link/serial/LinkTiming.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

struct TimeoutRow {
  std::string name;
  wire::Op op;
  std::size_t requestFrame;
  int baud;
  microseconds expected;
};

void PrintTo(const TimeoutRow& row, std::ostream* out) {
  *out << row.name;
}

class AttemptTimeoutTest : public ::testing::TestWithParam<TimeoutRow> {};

TEST_P(AttemptTimeoutTest, FollowsTheFramesAndTheLineRate) {
  const TimeoutRow& row = GetParam();
  const auto got = std::chrono::duration_cast<microseconds>(
      timing::AttemptTimeout(row.op, row.requestFrame, row.baud));
  EXPECT_NEAR(static_cast<double>(got.count()), static_cast<double>(row.expected.count()), 1.0);
}

// Largest answers: 34 bytes for the small ops (a refusal, 5 bytes), 3102 for GetTags (256
// tags) and 8216 for GetRecord (a full payload).
INSTANTIATE_TEST_SUITE_P(
    Rows, AttemptTimeoutTest,
    ::testing::Values(
        TimeoutRow{"small_call_at_115200", wire::Op::GetSysInfo, 21, 115200, 107161us},
        TimeoutRow{"small_call_at_9600", wire::Op::PutCommand, 21, 9600, 185938us},
        TimeoutRow{"full_memo_upload_at_115200", wire::Op::PutRecord, 3870, 115200, 608333us},
        TimeoutRow{"tag_list_at_115200", wire::Op::GetTags, 19, 115200, 506380us},
        TimeoutRow{"record_read_at_115200", wire::Op::GetRecord, 21, 115200, 1172526us}),
    [](const auto& row) { return row.param.name; });

TEST(LinkTimingTest, LargestAnswerFramesCountEveryByteEscaped) {
  EXPECT_EQ(timing::LargestResponseFrame(wire::Op::PutRecord), 2u + 2u * (7 + 5 + 4));
  EXPECT_EQ(timing::LargestResponseFrame(wire::Op::GetTags), 2u + 2u * (7 + 1539 + 4));
  EXPECT_EQ(timing::LargestResponseFrame(wire::Op::GetRecord), 2u + 2u * (7 + 4096 + 4));
}

TEST(LinkTimingTest, BeginFailsWithinOneAndAHalfSeconds) {
  const timing::AttemptPlan plan = timing::PlanFor(wire::Op::Begin, 70, 115200);
  EXPECT_EQ(plan.attemptTimeout, 350ms);
  EXPECT_EQ(plan.maxAttempts, 4);
  EXPECT_LE(plan.callLimit, 1500ms);
}

TEST(LinkTimingTest, EndIsSentOnceAndAwaitedBriefly) {
  const timing::AttemptPlan plan = timing::PlanFor(wire::Op::End, 13, 115200);
  EXPECT_EQ(plan.maxAttempts, 1);
  EXPECT_EQ(plan.attemptTimeout, 200ms);
  EXPECT_EQ(plan.callLimit, 200ms);
}

TEST(LinkTimingTest, OtherCallsGiveUpWithinFourAndAHalfSeconds) {
  const timing::AttemptPlan plan = timing::PlanFor(wire::Op::GetRecord, 21, 9600);
  EXPECT_EQ(plan.maxAttempts, 4);
  EXPECT_EQ(plan.callLimit, 4500ms);
  // At 9600 baud one worst-case record read outlasts the limit; the limit wins.
  EXPECT_GT(plan.attemptTimeout, plan.callLimit);
}

// The time-outs are written once, here in code; the protocol document quotes them.
TEST(LinkTimingTest, ProtocolDocumentQuotesTheFigures) {
  std::ifstream file(ORLISK_LINK_PROTOCOL_DOC);
  ASSERT_TRUE(file) << ORLISK_LINK_PROTOCOL_DOC;
  std::ostringstream text;
  text << file.rdbuf();
  const auto ms = [](Clock::Duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
  };
  const auto seconds = [](Clock::Duration d) {
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  };
  const std::string attempts = "at most " + std::to_string(timing::MaxAttempts);
  for (const std::string& quote :
       {"| Begin | " + ms(timing::BeginAttempt) + " | " + attempts + " |",
        "| End | " + ms(timing::EndWait) + " | 1, never retried |",
        "| every other | " + ms(timing::AttemptAllowance) + " + 1.5 ×",
        attempts + " | never longer than " + seconds(timing::CallLimit) +
            " from the call's start"}) {
    EXPECT_NE(text.str().find(quote), std::string::npos) << quote;
  }
}

}  // namespace
}  // namespace orlisk
