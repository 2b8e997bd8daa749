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

#include "link/StrNumber.h"
#include "support/LinkRig.h"

namespace orlisk::test {
namespace {

using namespace std::chrono_literals;

// The link's promises, measured on the rig's clock: a call gives up within 4.5 s and then
// marks the session dead, so one part never takes longer than this; Begin fails within 1.5 s.
constexpr auto PartBound = 5s;
constexpr auto BeginBound = 1500ms;

constexpr int SendsPerSeed = 50;

std::vector<std::string> PartTitles(const std::string& title, std::size_t bodyLength) {
  const std::size_t parts =
      std::max<std::size_t>(1, (bodyLength + MemoPartLength - 1) / MemoPartLength);
  if (parts == 1) {
    return {title};
  }
  std::vector<std::string> titles;
  for (std::size_t i = 1; i <= parts; ++i) {
    titles.push_back(title + " " + StrNumber(static_cast<int64_t>(i)) + " of" +
                     StrNumber(static_cast<int64_t>(parts)));
  }
  return titles;
}

struct Send {
  std::string title;
  std::string body;
  bool opened = false;
  Status result;
  std::size_t messages = 0;
  [[nodiscard]] bool ReportedSuccess() const { return opened && result.Ok() && messages == 0; }
};

// Short memos with a unique title each, some carrying the bytes the framing escapes, and one
// of several parts.
Send MakeSend(int seed, int k) {
  Send send;
  send.title = "s" + std::to_string(seed) + " m" + std::to_string(k);
  send.body = "body " + std::to_string(k * 37 % 101) + (k % 3 == 0 ? " ~}~ \x7E\x7D" : "") +
              std::string(static_cast<std::size_t>(k % 7) * 3, 'a' + static_cast<char>(k % 26));
  if (k == SendsPerSeed / 2) {
    send.body = std::string(MemoPartLength, 'p') + send.body;
  }
  return send;
}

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
  std::vector<Send> sends;
  std::map<std::string, std::string> expected;
  for (int k = 0; k < SendsPerSeed; ++k) {
    Send send = MakeSend(seed, k);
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
  std::map<std::string, int> copies;
  for (const DeviceMemo& memo : stored) {
    ++copies[memo.title];
    const auto want = expected.find(memo.title);
    ASSERT_NE(want, expected.end()) << "a memo nobody sent: " << memo.title;
    EXPECT_EQ(memo.body, want->second) << memo.title;
  }
  for (const auto& [title, count] : copies) {
    EXPECT_EQ(count, 1) << title << " stored " << count << " times";
  }
  int succeeded = 0;
  for (const Send& send : sends) {
    if (!send.ReportedSuccess()) {
      continue;
    }
    ++succeeded;
    for (const std::string& part : PartTitles(send.title, send.body.size())) {
      EXPECT_EQ(copies.count(part), 1u) << part << " reported sent but not stored";
    }
  }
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
