// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/serial/TopsClient.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "link/Organizer.h"
#include "link/Records.h"
#include "link/serial/LinkTiming.h"

namespace orlisk {
namespace {

constexpr int SessionIdTries = 8;

}  // namespace

TopsClient::TopsClient(TopsClientSetup setup)
    : clock_(setup.clock),
      openPort_(std::move(setup.openPort)),
      nextSessionId_(std::move(setup.nextSessionId)),
      baud_(setup.baud) {}

int32_t TopsClient::BeginSession(int32_t port, int32_t mode, const char* linkName) {
  keptCode_.reset();
  // A Begin over an open session starts afresh; the device adopts the new id anyway.
  CloseSession();
  if (port <= 0 || baud_ <= 0 || !openPort_) {
    return 0;
  }
  std::unique_ptr<ByteStream> stream = openPort_(port);
  if (!stream) {
    return 0;
  }
  stream_ = std::move(stream);
  transport_.emplace(*stream_, clock_);
  session_ = FreshSessionId();
  sequence_ = 0;
  dead_ = false;

  wire::BeginRequest begin{mode, {}};
  if (linkName != nullptr) {
    // The link name travels without its NUL and is cut here.
    begin.linkName.assign(linkName, strnlen(linkName, LinkNameLimit));
  }
  if (!Call(begin)) {
    CloseSession();
    return 0;
  }
  return 1;
}

int32_t TopsClient::EndSession() {
  keptCode_.reset();
  if (!SessionOpen()) {
    return 0;
  }
  int32_t result = 0;
  if (!dead_) {
    result = Call(wire::EndRequest{}) ? 1 : 0;
  }
  CloseSession();
  return result;
}

int32_t TopsClient::GetUnexpectedResponse(int32_t* reserved, int32_t* responseCode) const {
  if (!keptCode_ || responseCode == nullptr) {
    return 0;
  }
  if (reserved != nullptr) {
    *reserved = 0;
  }
  *responseCode = *keptCode_;
  return 1;
}

int32_t TopsClient::PutCommand(int32_t command, const uint8_t* passwordBlock) {
  keptCode_.reset();
  if (command < 0 || command > 0xFF || passwordBlock == nullptr || !Usable()) {
    return 0;
  }
  wire::PutCommandRequest request;
  request.command = static_cast<uint8_t>(command);
  std::memcpy(request.block.data(), passwordBlock, request.block.size());
  return Call(request) ? 1 : 0;
}

int32_t TopsClient::GetSysInfo(int32_t infoCode, const uint8_t* request, int32_t* recordId) {
  keptCode_.reset();
  if (request == nullptr || recordId == nullptr || !Usable()) {
    return 0;
  }
  wire::GetSysInfoRequest message;
  message.infoCode = infoCode;
  std::memcpy(message.request.data(), request, message.request.size());
  const std::optional<wire::Response> answer = Call(message);
  if (!answer) {
    return 0;
  }
  *recordId = answer->recordId;
  return 1;
}

int32_t TopsClient::PutRecord(int32_t recordType, int32_t recordId, int32_t flags,
                              const uint8_t* record) {
  keptCode_.reset();
  // Only memo records travel in compact form; nothing else can be stored.
  if (recordType != MemoRecordType || record == nullptr || !Usable()) {
    return 0;
  }
  MemoRecord memo;
  std::memcpy(memo.data(), record, memo.size());
  wire::PutRecordRequest message;
  message.recordType = recordType;
  message.recordId = recordId;
  message.flags = flags;
  message.memo = wire::CompactFromRecord(memo);
  return Call(message) ? 1 : 0;
}

int32_t TopsClient::GetRecord(int32_t recordType, int32_t recordId, int32_t* status,
                              uint8_t* record) {
  keptCode_.reset();
  // The buffer's size follows from the record type; an unknown type has no safe size.
  const bool known = recordType == MemoRecordType || recordType == CategoryRecordType;
  if (!known || status == nullptr || record == nullptr || !Usable()) {
    return 0;
  }
  const std::optional<wire::Response> answer = Call(wire::GetRecordRequest{recordType, recordId});
  if (!answer || answer->recordType != recordType) {
    return 0;
  }
  if (recordType == MemoRecordType) {
    // The blocks the program does not interpret do not travel and arrive as zero; the lengths
    // are clamped to the record's fields.
    MemoRecord filled{};
    wire::FillRecord(answer->memo, filled);
    std::memcpy(record, filled.data(), filled.size());
  } else {
    std::memcpy(record, answer->categories.data(), answer->categories.size());
  }
  *status = answer->status;
  return 1;
}

int32_t TopsClient::GetTags(int32_t recordType, int16_t flags, int16_t* count, uint8_t* tagTable) {
  keptCode_.reset();
  if (count == nullptr || tagTable == nullptr || !Usable()) {
    return 0;
  }
  const std::optional<wire::Response> answer = Call(wire::GetTagsRequest{recordType, flags});
  // The table has room for 256; a longer list is a malformed answer, not a truncated one.
  if (!answer || answer->tags.size() > tag_entry::TableCapacity) {
    return 0;
  }
  for (std::size_t i = 0; i < answer->tags.size(); ++i) {
    PutTagEntry(TagEntryBytes(tagTable, i), answer->tags[i]);
  }
  // The count is what the organizer holds, which may be more than the table's entries.
  *count = static_cast<int16_t>(std::clamp<int32_t>(answer->tagsHeld,
                                                    static_cast<int32_t>(answer->tags.size()),
                                                    int32_t{std::numeric_limits<int16_t>::max()}));
  return 1;
}

int32_t TopsClient::PutTags(int32_t recordType, int16_t count, const uint8_t* tagList) {
  keptCode_.reset();
  const bool fits = count >= 0 && static_cast<std::size_t>(count) <= tag_entry::TableCapacity;
  if (!fits || (count > 0 && tagList == nullptr) || !Usable()) {
    return 0;
  }
  wire::PutTagsRequest message;
  message.recordType = recordType;
  message.tags.reserve(static_cast<std::size_t>(count));
  for (int16_t i = 0; i < count; ++i) {
    // Bytes 4-5 belong to the library and do not travel.
    message.tags.push_back(ReadTagEntry(TagEntryBytes(tagList, static_cast<std::size_t>(i))));
  }
  return Call(message) ? 1 : 0;
}

TopsLibrary TopsClient::Bind() {
  TopsLibrary library;
  library.TOPS_BeginSession = [this](int32_t port, int32_t mode, char* linkName) {
    return BeginSession(port, mode, linkName);
  };
  library.TOPS_EndSession = [this]() { return EndSession(); };
  library.TOPS_GetUnexpectedResponse = [this](int32_t* reserved, int32_t* responseCode) {
    return GetUnexpectedResponse(reserved, responseCode);
  };
  library.TOPS_PutCommand = [this](int32_t command, const uint8_t* block) {
    return PutCommand(command, block);
  };
  library.TOPS_GetSysInfo = [this](int32_t infoCode, const uint8_t* request, int32_t* recordId) {
    return GetSysInfo(infoCode, request, recordId);
  };
  library.TOPS_PutRecord = [this](int32_t recordType, int32_t recordId, int32_t flags,
                                  const uint8_t* record) {
    return PutRecord(recordType, recordId, flags, record);
  };
  library.TOPS_GetRecord = [this](int32_t recordType, int32_t recordId, int32_t* status,
                                  uint8_t* record) {
    return GetRecord(recordType, recordId, status, record);
  };
  library.TOPS_GetTags = [this](int32_t recordType, int16_t flags, int16_t* count,
                                uint8_t* tagTable) {
    return GetTags(recordType, flags, count, tagTable);
  };
  library.TOPS_PutTags = [this](int32_t recordType, int16_t count, const uint8_t* tagList) {
    return PutTags(recordType, count, tagList);
  };
  return library;
}

std::optional<wire::Response> TopsClient::Call(const wire::Request& request) {
  const wire::Op op = wire::OpOf(request);
  const std::vector<uint8_t> payload = wire::EncodeRequest(request);
  if (payload.size() > wire::MaxPayload) {
    return std::nullopt;
  }
  const wire::Header header{session_, sequence_, static_cast<uint8_t>(op)};
  ++sequence_;  // wraps; the device only compares with the last one
  const std::vector<uint8_t> frame = wire::EncodeFrame(header, payload);
  wire::Header awaited = header;
  awaited.op = static_cast<uint8_t>(header.op | wire::ResponseBit);

  const Exchange exchange =
      transport_->Send(frame, awaited, timing::PlanFor(op, frame.size(), baud_));
  if (exchange.status != ExchangeStatus::Answered) {
    // End's answer is optional: the session closes in any case.
    if (op != wire::Op::End) {
      dead_ = true;
    }
    return std::nullopt;
  }
  // The check passed, so the organizer did send this: a retry would bring the same bytes.
  std::optional<wire::Response> response = wire::ParseResponse(op, exchange.response.payload);
  if (!response) {
    return std::nullopt;
  }
  if (response->refused) {
    keptCode_ = response->responseCode;
    return std::nullopt;
  }
  return response;
}

uint32_t TopsClient::FreshSessionId() {
  const uint32_t previous = session_;
  for (int i = 0; i < SessionIdTries && nextSessionId_; ++i) {
    const uint32_t id = nextSessionId_();
    if (id != 0 && id != previous) {
      return id;
    }
  }
  // A source that keeps repeating itself still must not hand out the old id or 0.
  return previous + 1 != 0 ? previous + 1 : 1;
}

void TopsClient::CloseSession() {
  transport_.reset();
  stream_.reset();
  dead_ = false;
}

}  // namespace orlisk
