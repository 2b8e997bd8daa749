// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer's connectivity library for Linux: the nine TOPS_ calls of tops.h, carried over
// a serial device by the wire protocol of docs/link-protocol.md.
//
// Results. Every call returns 1 on success and 0 on failure. A failure has one of three
// causes, and only the first leaves something behind:
//   - the organizer refused the request: its response code is kept, and
//     TOPS_GetUnexpectedResponse returns 1 and delivers it;
//   - the call could not be carried out: no session, bad arguments (an unknown record type, a
//     null buffer, more than 256 tags), a malformed or oversize answer;
//   - the line gave up (no answer after every attempt, or an I/O error): the session is dead
//     and every later call of it fails at once, without touching the line, until
//     TOPS_EndSession or a new TOPS_BeginSession.
// Every call but TOPS_GetUnexpectedResponse forgets the kept code when it starts. Outputs are
// written only on success and never past their sizes: MemoRecord 4496 bytes, CategoryRecord
// 184, tag table 256 entries of 8.
//
// Blocking. Each call blocks the calling thread until the answer is in or the call gives up.
// A byte takes 10 bits at the configured baud (8N1). The waits are those of link/serial/
// LinkTiming.h: one attempt waits timing::AttemptAllowance plus 1.5 x the wire time of the
// request frame and the largest answer its op can bring; a call makes at most
// timing::MaxAttempts attempts, re-sending the same frame, and never takes longer than
// timing::CallLimit. Exceptions:
//
// TOPS_BeginSession(port, mode, linkName)
//   Opens COM port `port`: the device that SerialOptions::configuredDevice names for it, or
//   /dev/ttyS<port-1> when that is empty. Port 0 or less, a device that cannot be opened, and
//   one that another program holds fail at once; LastPortFailure() then says why, as it does
//   when nothing answers on a device that opened. Then starts a new session under a fresh
//   random id, sending mode and up to LinkNameLimit bytes of linkName (nothing is written
//   back). Attempts of timing::BeginAttempt, at most timing::MaxAttempts: with nothing
//   answering it fails within timing::BeginLimit and closes the port again. A Begin over an open
//   session closes that one first. The fixed attempts assume 4800 baud or faster.
// TOPS_EndSession()
//   Sends End once and waits at most timing::EndWait for the answer, then closes the port. Returns
//   1 when the organizer confirmed it; callers need not look.
// TOPS_GetUnexpectedResponse(reserved, responseCode)
//   Answered without the line: 1 with the kept code (reserved set to 0), or 0 with both
//   outputs untouched when no code is kept.
// TOPS_PutCommand(command, passwordBlock)
//   command 0-255 and the 8-byte block. 1 when the organizer took it (unlocked).
// TOPS_GetSysInfo(infoCode, request, recordId)
//   infoCode (30: a new record ID) and the 4-byte RecordIdRequest; *recordId on success.
// TOPS_PutRecord(recordType, recordId, flags, record)
//   Memo records only (type 1); any other type fails without sending. Sends the category,
//   title and body as their lengths say (each clamped to its field).
// TOPS_GetRecord(recordType, recordId, status, record)
//   Type 1 fills a MemoRecord: the uninterpreted blocks zero, title and body lengths clamped
//   to 256 and 3584. Type 32772 fills a CategoryRecord. Any other type fails without sending.
//   *status on success.
// TOPS_GetTags(recordType, flags, count, tagTable)
//   Fills *count (0-256) and the first *count entries (record id, bytes 4-5 zero, state);
//   the entries behind them are not touched. A list longer than 256 is a failure.
// TOPS_PutTags(recordType, count, tagList)
//   Sends the first count (0-256) entries: record id and state; bytes 4-5 do not travel.
//
// One SerialTops serves one thread; its calls must not overlap.

#include <functional>
#include <memory>
#include <string>

#include "link/PortFailure.h"
#include "link/tops.h"

namespace orlisk {

struct SerialOptions {
  int baud = 115200;
  // The setting Ports/COMn for port n; empty when unset.
  std::function<std::string(int port)> configuredDevice;
};

class SerialTops final : public PortDiagnosis {
 public:
  explicit SerialTops(SerialOptions options);
  ~SerialTops() override;
  SerialTops(const SerialTops&) = delete;
  SerialTops& operator=(const SerialTops&) = delete;

  // The table of the nine calls, bound to this client; valid as long as it lives.
  [[nodiscard]] const TopsLibrary& Library() const;

  // Why the last TOPS_BeginSession failed: the port, the device, or the silence on it.
  [[nodiscard]] PortFailure LastPortFailure() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The device path for COM port n (n >= 1): configured, else /dev/ttyS<n-1>.
[[nodiscard]] std::string DevicePathFor(int port,
                                        const std::function<std::string(int port)>& configured);

}  // namespace orlisk
