// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// A noisy line in process: the simulator's device under the real serial client, on the fake
// clock, so a seed's time-outs and retries cost no real time and every run is the same. The
// same check runs once over a real pseudo-terminal (FaultyLineTest).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/LinkRig.h"
#include "support/NoisySends.h"

namespace orlisk::test {
namespace {

using namespace std::chrono_literals;

// The link's promises, measured on the rig's clock: a call gives up within 4.5 s and then
// marks the session dead, so one part never takes longer than this; Begin fails within 1.5 s.
constexpr auto PartBound = 5s;
constexpr auto BeginBound = 1500ms;

std::size_t MessageCount(const Journal& journal) {
  return static_cast<std::size_t>(
      std::count_if(journal.entries.begin(), journal.entries.end(),
                    [](const std::string& entry) { return entry.starts_with("message: "); }));
}

class NoisyLineTest : public testing::TestWithParam<int> {};

// With 1 % of the bytes in both directions corrupted and 1 % of the organizer's frames lost,
// no memo part is lost silently, none is stored twice, and what is stored is what was sent.
TEST_P(NoisyLineTest, EveryPartIsStoredOnceOrItsFailureReported) {
  const int seed = GetParam();
  LinkRig rig;
  sim::FaultSettings faults;
  faults.seed = static_cast<uint64_t>(seed);
  faults.flipRate = 0.01;
  faults.dropFrameRate = 0.01;
  rig.SetLineFaults(faults);

  const auto began = rig.clock.Now();
  std::vector<NoisySend> sends;
  std::map<std::string, std::string> expected;
  for (int k = 0; k < SendsPerSeed; ++k) {
    NoisySend send = MakeNoisySend(seed, k);
    SCOPED_TRACE(send.title);
    const std::vector<std::string> titles = PartTitles(send.title, send.body.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
      expected[titles[i]] = send.body.substr(i * MemoPartLength, MemoPartLength);
    }
    const std::size_t shownBefore = MessageCount(rig.journal);

    const auto opening = rig.clock.Now();
    send.opened = rig.link.sessions.OpenLinkSession(1).Ok();
    EXPECT_LE(rig.clock.Now() - opening, BeginBound);
    if (send.opened) {
      const auto start = rig.clock.Now();
      send.result = rig.link.upload.SendMemo(send.title, send.body, static_cast<int16_t>(k % 8));
      EXPECT_LE(rig.clock.Now() - start, PartBound * static_cast<int>(titles.size()));
    }
    rig.link.sessions.CloseLinkSession();
    send.messages = MessageCount(rig.journal) - shownBefore;
    sends.push_back(std::move(send));
  }

  const std::vector<DeviceMemo> stored = rig.Memos();
  std::vector<std::string> titles;
  for (const DeviceMemo& memo : stored) {
    titles.push_back(memo.title);
    const auto want = expected.find(memo.title);
    ASSERT_NE(want, expected.end()) << "a memo nobody sent: " << memo.title;
    EXPECT_EQ(memo.body, want->second) << memo.title;
  }
  const int succeeded = ExpectEachPartStoredOnce(titles, sends);
  // A line this noisy still carries most short memos; a link that never got one through
  // would pass the checks above without showing anything.
  EXPECT_GE(succeeded, SendsPerSeed / 4);
  // And the noise was there: lost frames cost the link its time-outs.
  EXPECT_GT(rig.clock.Now() - began, 1s);
  RecordProperty("reported_sent", succeeded);
  RecordProperty("stored_parts", static_cast<int>(stored.size()));
}

// More seeds than a real line could afford: each costs milliseconds here.
INSTANTIATE_TEST_SUITE_P(Seeds, NoisyLineTest,
                         testing::Values(3, 17, 29, 41, 53, 67, 71, 89, 97, 101, 113, 127),
                         [](const auto& row) { return "seed_" + std::to_string(row.param); });

}  // namespace
}  // namespace orlisk::test
