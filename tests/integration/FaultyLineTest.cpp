// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The link over a bad line: a noisy one, one that goes dead in the middle of an upload, and
// one with nobody at the other end. Times here are bounds the link promises, not timings.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/NoisySends.h"
#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

// A call gives up within 4.5 s and then marks the session dead, so one part never takes
// longer than this.
constexpr auto PartBound = 5s;
// Nothing answering: TOPS_BeginSession fails within this.
constexpr auto BeginBound = 1500ms;
// A call in a dead session does not touch the line.
constexpr auto DeadCallBound = 250ms;

// The expected body of every part title, for checking what the store holds.
void AddParts(const std::string& title, const std::string& body,
              std::map<std::string, std::string>& into) {
  const std::vector<std::string> titles = PartTitles(title, body.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    into[titles[i]] = body.substr(i * MemoPartLength, MemoPartLength);
  }
}

class FaultyLine : public LinkFixture {
 protected:
  // Restarts the simulator on the same store without faults and reads back every listed memo,
  // checking it against the body its title was sent with.
  void ExpectStoredIntact(const std::vector<ListedMemo>& listed,
                          const std::map<std::string, std::string>& expected) {
    StartSimulator();
    ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
    for (const ListedMemo& memo : listed) {
      SCOPED_TRACE(memo.title);
      const auto want = expected.find(memo.title);
      ASSERT_NE(want, expected.end()) << "a memo nobody sent";
      const std::optional<MemoRecord> record = ReadMemo(memo.recordId);
      ASSERT_TRUE(record.has_value());
      EXPECT_EQ(TitleOf(*record), memo.title);
      EXPECT_EQ(BodyOf(*record), want->second);
    }
    link_.sessions.CloseLinkSession();
  }
};

// ---- A noisy line -----------------------------------------------------------------------------

class NoisyLineTest : public FaultyLine, public testing::WithParamInterface<int> {};

// With 1 % of the bytes in both directions corrupted and 1 % of the organizer's frames lost,
// no memo part is lost silently and none is stored twice.
TEST_P(NoisyLineTest, EveryPartIsStoredOnceOrItsFailureReported) {
  const int seed = GetParam();
  StartSimulator({"--seed", std::to_string(seed), "--flip-rate", "0.01", "--drop-rate", "0.01"});

  std::vector<NoisySend> sends;
  std::map<std::string, std::string> expected;
  for (int k = 0; k < SendsPerSeed; ++k) {
    NoisySend send = MakeNoisySend(seed, k);
    SCOPED_TRACE(send.title);
    AddParts(send.title, send.body, expected);
    const std::size_t shownBefore = Messages().size();

    const auto opening = Wall::now();
    send.opened = link_.sessions.OpenLinkSession(SimPort).Ok();
    EXPECT_LT(Wall::now() - opening, BeginBound);
    if (send.opened) {
      const auto start = Wall::now();
      send.result = link_.upload.SendMemo(send.title, send.body, static_cast<int16_t>(k % 8));
      const auto parts = PartTitles(send.title, send.body.size()).size();
      EXPECT_LT(Wall::now() - start, PartBound * parts);
    }
    link_.sessions.CloseLinkSession();
    send.messages = Messages().size() - shownBefore;
    sends.push_back(std::move(send));
  }
  EXPECT_EQ(StopSimulator(), 0);

  const std::vector<ListedMemo> listed = ListedMemos();
  std::vector<std::string> titles;
  for (const ListedMemo& memo : listed) {
    titles.push_back(memo.title);
  }
  const int succeeded = ExpectEachPartStoredOnce(titles, sends);
  // A line this noisy still carries most short memos; a link that never got one through
  // would pass the checks above without showing anything.
  EXPECT_GE(succeeded, SendsPerSeed / 4);
  RecordProperty("reported_sent", succeeded);
  RecordProperty("stored_parts", static_cast<int>(listed.size()));

  ExpectStoredIntact(listed, expected);
}

// One seed in real time over the pseudo-terminal: the simulator's own pacing and the serial
// port's reads; the seeds on the fake clock (tests/link) cover the schedule.
INSTANTIATE_TEST_SUITE_P(Seeds, NoisyLineTest, testing::Values(3),
                         [](const auto& row) { return "seed_" + std::to_string(row.param); });

// ---- A line that goes dead --------------------------------------------------------------------

struct CutRow {
  std::string name;
  int framesAnswered;  // Begin, then an ID request and a store per part
  std::size_t partsStored;
};

void PrintTo(const CutRow& row, std::ostream* out) {
  *out << row.name;
}

class DisconnectTest : public FaultyLine, public testing::WithParamInterface<CutRow> {};

TEST_P(DisconnectTest, UploadFailsWithinTheBoundAndKeepsWhatWasStored) {
  const CutRow& row = GetParam();
  std::string body;
  for (char part = 'a'; part < 'e'; ++part) {
    body += std::string(MemoPartLength, part);
  }
  body += "the rest";
  const std::vector<std::string> titles = PartTitles("Cut", body.size());
  ASSERT_EQ(titles.size(), 5u);

  StartSimulator({"--disconnect-after", std::to_string(row.framesAnswered)});
  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  auto start = Wall::now();
  EXPECT_EQ(link_.upload.SendMemo("Cut", body, 4).Reason(), NotSentMessage);
  // Only the first unanswered call waits; the session is dead after it.
  EXPECT_LT(Wall::now() - start, PartBound);

  start = Wall::now();
  EXPECT_EQ(link_.upload.SendMemo("Later", "body", 4).Reason(), NotSentMessage);
  EXPECT_LT(Wall::now() - start, DeadCallBound);
  link_.sessions.CloseLinkSession();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(StopSimulator(), 0);

  const std::vector<ListedMemo> listed = ListedMemos();
  ASSERT_EQ(listed.size(), row.partsStored);
  for (std::size_t i = 0; i < row.partsStored; ++i) {
    EXPECT_EQ(listed[i].title, titles[i]);
  }
  std::map<std::string, std::string> expected;
  AddParts("Cut", body, expected);
  ExpectStoredIntact(listed, expected);
}

INSTANTIATE_TEST_SUITE_P(Cuts, DisconnectTest,
                         testing::Values(CutRow{"before_an_id_request", 5, 2},
                                         CutRow{"before_a_store", 4, 1},
                                         CutRow{"right_after_begin", 1, 0}),
                         [](const auto& row) { return row.param.name; });

// ---- Nobody at the other end ------------------------------------------------------------------

TEST(NoOrganizerTest, BeginFailsWithinTheBound) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    GTEST_SKIP() << "needs pseudo-terminals (/dev/ptmx with devpts mounted)";
  }
  const std::string path = ::ttyname(slave);
  {
    SerialTops tops({115200, [&path](int port) { return port == 1 ? path : std::string(); }});
    Journal journal;
    RecordingMessageSink messages(journal);
    ViveZir link(tops.Library(), messages);

    const auto start = Wall::now();
    EXPECT_FALSE(link.sessions.OpenLinkSession(SimPort));
    EXPECT_LT(Wall::now() - start, BeginBound);
    EXPECT_EQ(link.upload.SendMemo("Nobody", "there", 0).Reason(), NotSentMessage);
    link.sessions.CloseLinkSession();
    EXPECT_TRUE(journal.entries.empty());
  }
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace orlisk::test
