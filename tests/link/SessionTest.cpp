// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include "link/ViveZir.h"
#include "support/LinkRig.h"

namespace orlisk {
namespace {

struct ResponseRow {
  const char* name;
  std::optional<int32_t> code;  // none: the library call itself fails
  int16_t result;
  const char* message;  // empty: nothing shown
};
void PrintTo(const ResponseRow& row, std::ostream* out) {
  *out << row.name;
}

class ReadDeviceResponseTable : public testing::TestWithParam<ResponseRow> {};

TEST_P(ReadDeviceResponseTable, ShowsTheOrganizersWords) {
  const ResponseRow& row = GetParam();
  test::LinkRig rig;
  if (row.code) {
    rig.BeginSession();
    rig.LeaveResponse(*row.code);
  }
  EXPECT_EQ(rig.link.sessions.ReadDeviceResponse(), row.result);
  std::vector<std::string> expected = {"TOPS_GetUnexpectedResponse()"};
  if (*row.message != '\0') {
    expected.push_back(std::string("message: ") + row.message);
  }
  EXPECT_EQ(rig.journal.entries, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadDeviceResponseTable,
    testing::Values(ResponseRow{"code_0_locked", 0, 0, ""},
                    ResponseRow{"code_1", 1, 1, "No Record ID of that type exists"},
                    ResponseRow{"code_2", 2, 2, "Insufficient space in memory"},
                    ResponseRow{"code_3_has_no_message", 3, -1, ""},
                    ResponseRow{"code_4", 4, 4, "ID Unavailable because ID table is full"},
                    ResponseRow{"code_5", 5, 5, "Bad Usage"},
                    ResponseRow{"code_6", 6, 6, "Object was incorrect size"},
                    ResponseRow{"code_7", 7, 7, "Low battery. Unable to complete operation"},
                    ResponseRow{"code_8_unknown", 8, -1, ""},
                    ResponseRow{"negative_code", -3, -1, ""},
                    ResponseRow{"library_call_failed", std::nullopt, -1, ""}),
    [](const testing::TestParamInfo<ResponseRow>& row) { return row.param.name; });

// A refusal without a message and a call the organizer never answered both read as -1; only
// the refusal left a code behind.
TEST(ReadFailure, TellsARefusalFromACallLostOnTheLine) {
  test::LinkRig rig;
  rig.BeginSession();
  rig.LeaveResponse(code::Busy);
  const LinkSessions::Failure refused = rig.link.sessions.ReadFailure();
  EXPECT_EQ(refused.response, -1);
  EXPECT_FALSE(refused.onLine);

  rig.LineDiesAfter(1);
  rig.BeginSession();
  EXPECT_EQ(rig.link.sessions.TryUnlock("pw"), LinkSessions::Unlock::LineFailed);
  const LinkSessions::Failure lost = rig.link.sessions.ReadFailure();
  EXPECT_EQ(lost.response, -1);
  EXPECT_TRUE(lost.onLine);
  for (const std::string& entry : rig.journal.entries) {
    EXPECT_FALSE(entry.starts_with("message: ")) << entry;
  }
}

TEST(OpenLinkSession, HandsPortAndLinkNameToTheLibrary) {
  test::LinkRig rig;
  LinkSessions& link = rig.link.sessions;
  EXPECT_EQ(LinkName.size(), 52u);
  EXPECT_TRUE(link.OpenLinkSession(2));
  // Port 0 goes to the library unchanged; the serial client refuses it at once.
  EXPECT_FALSE(link.OpenLinkSession(0));
  rig.attached = false;
  EXPECT_FALSE(link.OpenLinkSession(3));
  link.CloseLinkSession();
  const std::string name = "TI PPP PS/LINK" + std::string(38, ' ');
  const std::vector<std::string> expected = {
      "TOPS_BeginSession(2, 1, '" + name + "')", "TOPS_BeginSession(0, 1, '" + name + "')",
      "TOPS_BeginSession(3, 1, '" + name + "')", "TOPS_EndSession()"};
  EXPECT_EQ(rig.journal.entries, expected);
}

// The reason of a session that did not open is what the library's diagnosis says about its
// port, read when the open failed: an open that succeeds reports nothing, even with a failure
// left in the diagnosis.
TEST(OpenLinkSession, FailsWithWhatTheDiagnosisSaysAboutThePort) {
  test::LinkRig rig;
  rig.ports.failure.error = PortError::InUse;
  rig.ports.failure.device = "/dev/ttyUSB0";
  const Status opened = rig.link.sessions.OpenLinkSession(1);
  EXPECT_TRUE(opened.Ok());
  EXPECT_EQ(opened.Reason(), "");

  rig.attached = false;
  const Status busy = rig.link.sessions.OpenLinkSession(1);
  EXPECT_FALSE(busy.Ok());
  EXPECT_EQ(busy.Reason(), "/dev/ttyUSB0 is in use by another program.");

  // The organizer refused, say: the diagnosis knows nothing of the port.
  rig.ports.failure = {};
  const Status refused = rig.link.sessions.OpenLinkSession(1);
  EXPECT_FALSE(refused.Ok());
  EXPECT_EQ(refused.Reason(), "");
}

TEST(OpenLinkSession, AbsentLibraryFailsQuietly) {
  const TopsLibrary none;
  test::Journal journal;
  test::RecordingMessageSink messages(journal);
  ViveZir link(none, messages);
  EXPECT_FALSE(link.sessions.OpenLinkSession(1));
  link.sessions.CloseLinkSession();
  EXPECT_EQ(link.sessions.ReadDeviceResponse(), -1);
  EXPECT_TRUE(journal.entries.empty());
}

TEST(PasswordBlock, HoldsUpToEightCharactersZeroFilled) {
  PasswordBlock block{};
  block.fill(0xEE);
  ASSERT_TRUE(MakePasswordBlock("", block));
  EXPECT_EQ(block, PasswordBlock{});
  ASSERT_TRUE(MakePasswordBlock("abc", block));
  EXPECT_EQ(block, (PasswordBlock{'a', 'b', 'c', 0, 0, 0, 0, 0}));
  ASSERT_TRUE(MakePasswordBlock("12345678", block));
  EXPECT_EQ(block, (PasswordBlock{'1', '2', '3', '4', '5', '6', '7', '8'}));
  EXPECT_FALSE(MakePasswordBlock("123456789", block));
}

TEST(UnlockOrganizer, NineCharactersSendNothing) {
  test::LinkRig rig;
  rig.Conditions().password = "12345678";
  rig.BeginSession();
  LinkSessions& link = rig.link.sessions;
  EXPECT_FALSE(link.UnlockOrganizer("123456789"));
  EXPECT_TRUE(rig.journal.entries.empty());
  EXPECT_TRUE(link.UnlockOrganizer("12345678"));
  EXPECT_FALSE(rig.device.Locked());
  EXPECT_EQ(rig.journal.entries, std::vector<std::string>{"TOPS_PutCommand(0)"});
}

TEST(UnlockOrganizer, RefusedPasswordAsksForTheReason) {
  test::LinkRig rig;
  rig.Conditions().password = "secret";
  rig.BeginSession();
  EXPECT_FALSE(rig.link.sessions.UnlockOrganizer("wrong"));
  EXPECT_TRUE(rig.device.Locked());
  const std::vector<std::string> expected = {"TOPS_PutCommand(0)", "TOPS_GetUnexpectedResponse()"};
  EXPECT_EQ(rig.journal.entries, expected);
}

// An organizer without a password is not locked, so there is nothing to refuse: code 0 would
// tell the caller that it is locked.
TEST(UnlockOrganizer, WithoutAPasswordAnyBlockIsTaken) {
  test::LinkRig rig;
  rig.BeginSession();
  EXPECT_TRUE(rig.link.sessions.UnlockOrganizer("anything"));
  EXPECT_TRUE(rig.link.sessions.UnlockOrganizer(""));
  EXPECT_EQ(rig.journal.entries,
            (std::vector<std::string>{"TOPS_PutCommand(0)", "TOPS_PutCommand(0)"}));
}

}  // namespace
}  // namespace orlisk
