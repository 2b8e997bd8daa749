// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer's connectivity library, as the link module sees it.
//
// Results: every call returns a 32-bit value; 1 means success and anything else failure.
// A call that failed because the organizer refused it leaves the organizer's response code
// behind, and TOPS_GetUnexpectedResponse delivers it. A call that failed on the line (no
// answer, a dead link) leaves no code, so TOPS_GetUnexpectedResponse itself fails.
//
// Buffers: arguments "by reference" point at the caller's variables and record buffers. Their
// sizes are fixed by the record type: a MemoRecord is 4496 bytes, a CategoryRecord 184, a tag
// table 256 TagEntry of 8 bytes, a PasswordBlock 8 and a RecordIdRequest 4. A library never
// writes past those sizes, and a failed call leaves every output as it was.
//
// Blocking: each call blocks the calling thread until the organizer has answered or the
// library has given up; the serial client bounds every call (see docs/link-protocol.md).

#include <cstdint>
#include <functional>

namespace orlisk {

// The nine calls, as a table of functions that the link module is given. Any member may be
// empty, in which case the link module treats the call as failed.
struct TopsLibrary {
  // port: COM port number; mode: 1; linkName: NUL-terminated 8-bit text, may be written.
  std::function<int32_t(int32_t port, int32_t mode, char* linkName)> TOPS_BeginSession;
  std::function<int32_t()> TOPS_EndSession;
  // reserved: not examined; responseCode: the organizer's last response code.
  std::function<int32_t(int32_t* reserved, int32_t* responseCode)> TOPS_GetUnexpectedResponse;
  // command: 0 to unlock; passwordBlock: 8 bytes.
  std::function<int32_t(int32_t command, const uint8_t* passwordBlock)> TOPS_PutCommand;
  // infoCode: 30 for a new record ID; request: RecordIdRequest (4 bytes); recordId: the grant.
  std::function<int32_t(int32_t infoCode, const uint8_t* request, int32_t* recordId)>
      TOPS_GetSysInfo;
  // recordType: MemoRecordType; record: a MemoRecord.
  std::function<int32_t(int32_t recordType, int32_t recordId, int32_t flags, const uint8_t* record)>
      TOPS_PutRecord;
  // record: a CategoryRecord (type 32772, ID 1) or a MemoRecord (type 1).
  std::function<int32_t(int32_t recordType, int32_t recordId, int32_t* status, uint8_t* record)>
      TOPS_GetRecord;
  // flags: 8, or 264 when a password is set; count and the 256-entry tag table are filled.
  std::function<int32_t(int32_t recordType, int16_t flags, int16_t* count, uint8_t* tagTable)>
      TOPS_GetTags;
  // The first count entries of the tag list are sent.
  std::function<int32_t(int32_t recordType, int16_t count, const uint8_t* tagList)> TOPS_PutTags;
};

}  // namespace orlisk
