// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Replays every recorded session of sessions/ through the device and compares each answer
// and the store at the end with what the session file expects.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/sim/DeviceHarness.h"
#include "tests/sim/SessionScript.h"

namespace orlisk::sim {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SessionFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(ORLISK_SIM_SESSIONS)) {
    if (entry.path().extension() == ".session") {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class RecordedSession : public testing::TestWithParam<std::string> {};

TEST_P(RecordedSession, ReplaysAsRecorded) {
  std::ifstream file(GetParam());
  ASSERT_TRUE(file) << "cannot read " << GetParam();
  std::ostringstream text;
  text << file.rdbuf();
  const ReplayResult result = ReplaySession(text.str());
  ASSERT_EQ(result.error, "");
  ASSERT_FALSE(result.answers.empty());
  for (const ReplayLine& answer : result.answers) {
    EXPECT_EQ(answer.actual, answer.expected) << "line " << answer.number;
  }
  EXPECT_EQ(result.actualStore, result.expectedStore);
}

INSTANTIATE_TEST_SUITE_P(Sessions, RecordedSession, testing::ValuesIn(SessionFiles()),
                         [](const auto& row) {
                           return TestName(fs::path(row.param).stem().string());
                         });

TEST(RecordedSession, ScriptMistakesAreReportedWithTheirLine) {
  EXPECT_EQ(ReplaySession("> 0 begin\n< done\n> 1 fly\n").error, "line 3: unknown request 'fly'");
  EXPECT_EQ(ReplaySession("< done\n").error, "line 1: an answer without a request");
}

}  // namespace
}  // namespace orlisk::sim
