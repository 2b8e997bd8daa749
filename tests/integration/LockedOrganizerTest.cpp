// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// A password-locked organizer: nothing is stored until the right password came in this
// session, and a new session locks it again.

#include <gtest/gtest.h>

#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

constexpr std::string_view Password = "k3y\xE9";  // the simulator's setting, 4 bytes

class LockedOrganizerTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    if (!IsSkipped()) {
      // The simulator takes its password as UTF-8 and keeps the Windows-1252 bytes.
      StartSimulator({"--password", ToTerminal(Password)});
    }
  }
};

TEST_F(LockedOrganizerTest, SendReportsTheLockAndStoresNothing) {
  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  EXPECT_EQ(FailureKind(link_.upload.SendMemo("Locked", "body", 0)), ErrorKind::Locked);
  EXPECT_EQ(FailureKind(link_.upload.SendMemo("Locked long", std::string(3585, 'x'), 0)),
            ErrorKind::Locked);
  link_.sessions.CloseLinkSession();
  // Code 0 has no message of its own: the caller shows the lock message.
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(ListedMemos().empty());
}

TEST_F(LockedOrganizerTest, RightPasswordUnlocksUntilTheSessionEnds) {
  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  EXPECT_FALSE(link_.sessions.UnlockOrganizer("wrong"));
  EXPECT_EQ(FailureKind(link_.upload.SendMemo("Before", "body", 1)), ErrorKind::Locked);
  EXPECT_TRUE(link_.sessions.UnlockOrganizer(Password));
  EXPECT_TRUE(link_.upload.SendMemo("After", "body", 1).Ok());
  link_.sessions.CloseLinkSession();

  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  EXPECT_EQ(FailureKind(link_.upload.SendMemo("Next session", "body", 1)), ErrorKind::Locked);
  link_.sessions.CloseLinkSession();

  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(ListedMemos(), (std::vector<ListedMemo>{{1, 1, "After", 4}}));
}

}  // namespace
}  // namespace orlisk::test
