// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer in process, for tests that drive the link module or a panel: the simulator's
// OrganizerDevice behind its DeviceLine, reached by the real serial client (TopsClient) over a
// DeviceStream on a fake clock, so nothing waits on real time and every run is the same. The
// client's calls go through JournalingTops into the journal that the message sink shares, and
// ViveZir is built over them.
//
// Conditions are the device's own: Conditions() (password, low battery, forced refusals,
// memory and ID limits, a category record), SetLineFaults and LineDiesAfter (noise, late
// bytes, a line that dies), and attached (false: no organizer on any port, so no session opens).
// The store is in memory and grants record IDs from 100. The client has no port to open, so
// why a session could not be opened is what a test puts into ports (nothing at first).
//
//   test::LinkRig rig;
//   rig.Conditions().password = "secret";
//   rig.BeginSession();                       // not journaled
//   EXPECT_EQ(FailureKind(rig.link.upload.SendMemo("T", "b", 0)), ErrorKind::Locked);
//   EXPECT_EQ(rig.journal.entries[0], "TOPS_GetSysInfo(30, size 26)");

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/ViveZir.h"
#include "link/serial/TopsClient.h"
#include "sim/DeviceLine.h"
#include "sim/OrganizerDevice.h"
#include "sim/SimStore.h"
#include "support/FakeClock.h"
#include "support/FixedPortDiagnosis.h"
#include "support/Journal.h"
#include "support/RecordingPlatform.h"

namespace orlisk::test {

// A memo as the organizer holds it, with the record size asked for its ID.
struct DeviceMemo {
  int32_t recordId = 0;
  uint8_t category = 0;
  std::string title;
  std::string body;
  int requestedSize = -1;
};

struct LinkRig {
  LinkRig();
  LinkRig(const LinkRig&) = delete;
  LinkRig& operator=(const LinkRig&) = delete;

  [[nodiscard]] sim::DeviceConditions& Conditions() { return device.Conditions(); }
  // Slot k of the category record the organizer answers with (the others stay as they are;
  // all zero at first).
  void SetCategory(std::size_t slot, std::string_view name, uint8_t code);
  // A new line to the device with these faults; its frame count starts again at 0.
  void SetLineFaults(const sim::FaultSettings& faults);
  // A new line that falls silent after the next `frames` good frames (1: after the Begin).
  void LineDiesAfter(uint64_t frames);

  // Opens a link session on port 1 outside the journal, as the caller of an operation has.
  void BeginSession();
  // Has the organizer refuse one call with responseCode, outside the journal, so that
  // TOPS_GetUnexpectedResponse delivers it next. Needs an open session.
  void LeaveResponse(int32_t responseCode);

  // What the organizer holds, by record ID.
  [[nodiscard]] std::vector<DeviceMemo> Memos() const;

  Journal journal;
  RecordingMessageSink messages{journal};
  FakeClock clock;
  sim::SimStore store;
  sim::OrganizerDevice device;
  bool attached = true;
  TopsClient client;
  TopsLibrary clientCalls;   // the client's nine calls, unjournaled
  TopsLibrary library;       // the same, journaled
  FixedPortDiagnosis ports;  // why a session could not be opened, as a test sets it
  ViveZir link;

 private:
  std::optional<sim::DeviceLine> line_;
  uint32_t sessions_ = 0;
};

}  // namespace orlisk::test
