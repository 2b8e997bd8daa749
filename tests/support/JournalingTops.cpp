// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "support/JournalingTops.h"

#include <cstring>
#include <string>

#include "link/Records.h"
#include "link/wire/WireProtocol.h"

namespace orlisk::test {

TopsLibrary JournalingTops(const TopsLibrary& inner, Journal& journal) {
  using std::to_string;
  // The table outlives this call: its functions hold the two by pointer.
  const TopsLibrary* in = &inner;
  Journal* j = &journal;
  TopsLibrary library;
  library.TOPS_BeginSession = [in, j](int32_t port, int32_t mode, char* linkName) {
    j->Add("TOPS_BeginSession(" + to_string(port) + ", " + to_string(mode) + ", '" +
           std::string(linkName) + "')");
    return in->TOPS_BeginSession(port, mode, linkName);
  };
  library.TOPS_EndSession = [in, j] {
    j->Add("TOPS_EndSession()");
    return in->TOPS_EndSession();
  };
  library.TOPS_GetUnexpectedResponse = [in, j](int32_t* reserved, int32_t* responseCode) {
    j->Add("TOPS_GetUnexpectedResponse()");
    return in->TOPS_GetUnexpectedResponse(reserved, responseCode);
  };
  library.TOPS_PutCommand = [in, j](int32_t command, const uint8_t* block) {
    j->Add("TOPS_PutCommand(" + to_string(command) + ")");
    return in->TOPS_PutCommand(command, block);
  };
  library.TOPS_GetSysInfo = [in, j](int32_t infoCode, const uint8_t* request, int32_t* recordId) {
    j->Add("TOPS_GetSysInfo(" + to_string(infoCode) + ", size " +
           to_string(GetLE16(std::span<const uint8_t>(request, sizeof(RecordIdRequest)), 0)) + ")");
    return in->TOPS_GetSysInfo(infoCode, request, recordId);
  };
  library.TOPS_PutRecord = [in, j](int32_t type, int32_t id, int32_t flags, const uint8_t* record) {
    MemoRecord memo;
    std::memcpy(memo.data(), record, memo.size());
    const wire::CompactMemo compact = wire::CompactFromRecord(memo);
    j->Add("TOPS_PutRecord(" + to_string(type) + ", " + to_string(id) + ", " + to_string(flags) +
           ", '" + compact.title + "', " + to_string(compact.body.size()) + ")");
    return in->TOPS_PutRecord(type, id, flags, record);
  };
  library.TOPS_GetRecord = [in, j](int32_t type, int32_t id, int32_t* status, uint8_t* record) {
    j->Add("TOPS_GetRecord(" + to_string(type) + ", " + to_string(id) + ")");
    return in->TOPS_GetRecord(type, id, status, record);
  };
  library.TOPS_GetTags = [in, j](int32_t type, int16_t flags, int16_t* count, uint8_t* table) {
    j->Add("TOPS_GetTags(" + to_string(type) + ", " + to_string(flags) + ")");
    return in->TOPS_GetTags(type, flags, count, table);
  };
  library.TOPS_PutTags = [in, j](int32_t type, int16_t count, const uint8_t* list) {
    std::string entry = "TOPS_PutTags(" + to_string(type) + ", " + to_string(count) + ":";
    for (int16_t i = 0; list != nullptr && i < count; ++i) {
      const auto tag = TagEntryBytes(list, static_cast<std::size_t>(i));
      entry += " " + to_string(GetLE32(tag, tag_entry::RecordIdOffset)) + "=" +
               to_string(GetLE16(tag, tag_entry::StateOffset));
    }
    j->Add(entry + ")");
    return in->TOPS_PutTags(type, count, list);
  };
  return library;
}

}  // namespace orlisk::test
