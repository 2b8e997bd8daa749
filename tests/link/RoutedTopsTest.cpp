// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The library routed through a call runner: the same calls in the same order, each through
// the runner, and after Stop nothing but the session's end reaches the organizer.

#include <gtest/gtest.h>

#include "link/RoutedTops.h"
#include "link/ViveZir.h"
#include "support/LinkRig.h"
#include "support/RecordingPlatform.h"

namespace orlisk {
namespace {

// The organizer in process, its journaled calls routed.
struct RoutedRig {
  test::LinkRig organizer;
  test::Journal& journal = organizer.journal;
  test::DirectCallRunner runner;
  RoutedTops routed{organizer.library, runner};
  ViveZir link{routed.Library(), organizer.messages};
};

TEST(RoutedTops, EveryCallGoesThroughTheRunnerInOrder) {
  RoutedRig rig;
  rig.organizer.Conditions().refusals = {{wire::Op::PutRecord, code::NoMemory, 1}};
  ASSERT_TRUE(rig.link.sessions.OpenLinkSession(1));
  // The refused part is said by the organizer's message; the failure carries only its kind.
  const Status sent = rig.link.upload.SendMemo("Trip", std::string(MemoPartLength + 1, 'x'), 0);
  EXPECT_EQ(FailureKind(sent), ErrorKind::NoRoom);
  EXPECT_EQ(sent.Reason(), "");
  rig.link.sessions.CloseLinkSession();
  const std::vector<std::string> expected = {
      "TOPS_BeginSession(1, 1, 'TI PPP PS/LINK" + std::string(38, ' ') + "')",
      "TOPS_GetSysInfo(30, size 3609)",
      "TOPS_PutRecord(1, 100, 0, 'Trip  1 of 2', 3584)",
      "TOPS_GetUnexpectedResponse()",
      "message: Insufficient space in memory",
      "TOPS_GetSysInfo(30, size 26)",
      "TOPS_PutRecord(1, 101, 0, 'Trip  2 of 2', 1)",
      "TOPS_EndSession()"};
  EXPECT_EQ(rig.journal.entries, expected);
  EXPECT_EQ(rig.runner.calls, 7);
}

// A close during a send: the part at hand was stored, the rest fail as on a dead line (so the
// memo is reported not sent, and no reason is asked of the organizer), and the session still
// ends.
TEST(RoutedTops, AfterStopOnlyTheSessionsEndReachesTheLibrary) {
  RoutedRig rig;
  ASSERT_TRUE(rig.link.sessions.OpenLinkSession(1));
  rig.journal.Clear();
  rig.routed.Stop();
  const Status sent = rig.link.upload.SendMemo("Trip", std::string(3 * MemoPartLength, 'x'), 0);
  EXPECT_EQ(FailureKind(sent), ErrorKind::Unreachable);
  EXPECT_EQ(sent.Reason(), NotSentMessage);
  EXPECT_FALSE(rig.link.sessions.UnlockOrganizer("pw"));
  EXPECT_FALSE(rig.link.sessions.OpenLinkSession(1));
  rig.link.sessions.CloseLinkSession();
  EXPECT_EQ(rig.journal.entries, std::vector<std::string>{"TOPS_EndSession()"});
  EXPECT_TRUE(rig.organizer.Memos().empty());
  EXPECT_TRUE(rig.routed.Stopped());
}

TEST(RoutedTops, ACallTheRunnerRefusesFailsAndLeavesItsOutputs) {
  RoutedRig rig;
  rig.runner.refuse = true;
  EXPECT_FALSE(rig.link.sessions.OpenLinkSession(1));
  int32_t recordId = 77;
  const RecordIdRequest request = MakeRecordIdRequest(1);
  EXPECT_EQ(rig.routed.Library().TOPS_GetSysInfo(RecordIdInfoCode, request.data(), &recordId), 0);
  EXPECT_EQ(recordId, 77);
  EXPECT_TRUE(rig.journal.entries.empty());
}

TEST(RoutedTops, AMissingCallFails) {
  test::DirectCallRunner runner;
  const TopsLibrary empty;
  RoutedTops routed(empty, runner);
  EXPECT_EQ(routed.Library().TOPS_EndSession(), 0);
  EXPECT_EQ(runner.calls, 0);
}

}  // namespace
}  // namespace orlisk
