// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/OrganizerDevice.h"

#include <algorithm>

#include "sim/TerminalText.h"

namespace orlisk::sim {
namespace {

using wire::Op;

wire::Response Refused(int32_t responseCode) {
  wire::Response response;
  response.refused = true;
  response.responseCode = responseCode;
  return response;
}

wire::Response Done() {
  return {};
}

bool WorksLocked(uint8_t op) {
  return op == static_cast<uint8_t>(Op::Begin) || op == static_cast<uint8_t>(Op::End) ||
         op == static_cast<uint8_t>(Op::PutCommand);
}

}  // namespace

CategoryRecord BuildCategoryRecord(const std::array<std::string, CategoryCount>& names) {
  CategoryRecord record{};
  for (std::size_t k = 0; k < CategoryCount; ++k) {
    PutCategorySlot(record, k, names[k], static_cast<uint8_t>(category_slot::CodeBase + k));
  }
  return record;
}

OrganizerDevice::OrganizerDevice(SimStore& store, DeviceConditions conditions, Log log)
    : store_(store), conditions_(std::move(conditions)), log_(std::move(log)) {}

std::optional<OrganizerDevice::Answer> OrganizerDevice::Handle(const wire::Frame& frame) {
  const wire::Header& header = frame.header;
  if (header.op & wire::ResponseBit) {
    return std::nullopt;  // our own kind of frame echoed back, or noise that passed the check
  }
  const wire::Header answerHeader{header.session, header.sequence,
                                  static_cast<uint8_t>(header.op | wire::ResponseBit)};
  if (header.op == static_cast<uint8_t>(Op::Begin)) {
    // A refused Begin starts nothing: the current session, its lock and its cache stay.
    const auto request = wire::ParseRequest(header.op, frame.payload);
    std::optional<int32_t> refusal;
    if (!request || std::get<wire::BeginRequest>(*request).mode != 1) {
      refusal = code::BadUsage;
    } else {
      refusal = ForcedRefusal(header.op);
    }
    if (refusal) {
      return Answer{
          wire::EncodeFrame(answerHeader, wire::EncodeResponse(Op::Begin, Refused(*refusal))),
          true};
    }
    StartSession(header.session);
  } else if (!session_ || header.session != *session_) {
    return std::nullopt;
  } else if (lastSequence_ == header.sequence) {
    return Answer{lastAnswer_, false};
  }

  const wire::Response response = Execute(header.op, frame.payload);
  lastSequence_ = header.sequence;
  lastAnswer_ =
      wire::EncodeFrame(answerHeader, wire::EncodeResponse(static_cast<Op>(header.op), response));
  if (header.op == static_cast<uint8_t>(Op::End) && !response.refused) {
    session_.reset();
  }
  return Answer{lastAnswer_, true};
}

void OrganizerDevice::StartSession(uint32_t session) {
  session_ = session;
  locked_ = conditions_.password.has_value();
  lastSequence_.reset();
  lastAnswer_.clear();
}

std::optional<int32_t> OrganizerDevice::ForcedRefusal(uint8_t op) {
  for (Refusal& refusal : conditions_.refusals) {
    if (static_cast<uint8_t>(refusal.op) != op || refusal.count == uint64_t{0}) {
      continue;
    }
    if (refusal.count) {
      --*refusal.count;
    }
    return refusal.code;
  }
  return std::nullopt;
}

wire::Response OrganizerDevice::Execute(uint8_t op, std::span<const uint8_t> payload) {
  if (op == static_cast<uint8_t>(Op::Begin)) {
    return Done();  // refusals of a Begin were settled before the session was started
  }
  if (const auto forced = ForcedRefusal(op)) {
    return Refused(*forced);
  }
  if (locked_ && !WorksLocked(op)) {
    return Refused(code::Locked);
  }
  const auto request = wire::ParseRequest(op, payload);
  if (!request) {
    return Refused(code::BadUsage);
  }
  return std::visit(
      [this](const auto& r) -> wire::Response {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, wire::BeginRequest> ||
                      std::is_same_v<T, wire::EndRequest>) {
          return Done();
        } else if constexpr (std::is_same_v<T, wire::PutCommandRequest>) {
          return PutCommand(r);
        } else if constexpr (std::is_same_v<T, wire::GetSysInfoRequest>) {
          return GetSysInfo(r);
        } else if constexpr (std::is_same_v<T, wire::PutRecordRequest>) {
          return PutRecord(r);
        } else if constexpr (std::is_same_v<T, wire::GetRecordRequest>) {
          return GetRecord(r);
        } else if constexpr (std::is_same_v<T, wire::GetTagsRequest>) {
          return GetTags(r);
        } else {
          return PutTags(r);
        }
      },
      *request);
}

wire::Response OrganizerDevice::PutCommand(const wire::PutCommandRequest& request) {
  if (request.command != 0) {
    return Refused(code::BadUsage);
  }
  if (!conditions_.password) {
    return Done();
  }
  // A wrong password leaves the organizer locked, as a locked organizer answers anything. One
  // longer than a block can never be brought.
  PasswordBlock expected{};
  if (!MakePasswordBlock(*conditions_.password, expected) || request.block != expected) {
    return Refused(code::Locked);
  }
  locked_ = false;
  return Done();
}

wire::Response OrganizerDevice::GetSysInfo(const wire::GetSysInfoRequest& request) {
  if (request.infoCode != RecordIdInfoCode) {
    return Refused(code::BadUsage);
  }
  const int32_t size = GetLE16(request.request, 0);
  if (size < SmallestRecord || size > LargestRecord) {
    return Refused(code::BadUsage);
  }
  if (conditions_.lowBattery) {
    return Refused(code::LowBattery);
  }
  const StoreState& state = store_.State();
  const int64_t granted = int64_t{state.nextRecordId} - FirstRecordId;
  // A full table refuses here, so the store never holds more than it can load.
  if (state.nextRecordId == INT32_MAX || state.grants.size() >= RecordCapacity ||
      (conditions_.maxIds && granted >= *conditions_.maxIds)) {
    return Refused(code::IdTableFull);
  }
  StoreState next = state;
  const int32_t id = next.nextRecordId++;
  next.grants[id] = size;
  if (!Commit(std::move(next))) {
    return Refused(code::NoMemory);
  }
  wire::Response response;
  response.recordId = id;
  return response;
}

wire::Response OrganizerDevice::PutRecord(const wire::PutRecordRequest& request) {
  const wire::CompactMemo& memo = request.memo;
  if (request.recordType != MemoRecordType || memo.category >= CategoryCount ||
      memo.title.size() > memo_record::TitleCapacity ||
      memo.body.size() > memo_record::BodyCapacity) {
    return Refused(code::BadUsage);
  }
  if (conditions_.lowBattery) {
    return Refused(code::LowBattery);
  }
  const StoreState& state = store_.State();
  const auto grant = state.grants.find(request.recordId);
  if (grant == state.grants.end() ||
      grant->second != static_cast<int32_t>(memo.body.size()) + RecordOverhead) {
    return Refused(code::WrongSize);
  }
  const bool isNew = !state.memos.contains(request.recordId);
  if (isNew && conditions_.memoryLimit && state.memos.size() >= *conditions_.memoryLimit) {
    return Refused(code::NoMemory);
  }
  StoreState next = state;
  next.memos[request.recordId] = StoredMemo{memo.category, LiveState, memo.title, memo.body};
  if (!Commit(std::move(next))) {
    return Refused(code::NoMemory);
  }
  Say("stored memo " + std::to_string(request.recordId) + ": category " +
      std::to_string(memo.category) + ", \"" + ToTerminal(memo.title) + "\", " +
      std::to_string(memo.body.size()) + " bytes");
  return Done();
}

wire::Response OrganizerDevice::GetRecord(const wire::GetRecordRequest& request) {
  wire::Response response;
  response.recordType = request.recordType;
  response.status = 0;
  if (request.recordType == CategoryRecordType) {
    if (request.recordId != CategoryRecordId) {
      return Refused(code::NoRecord);
    }
    response.categories = conditions_.categoryRecord
                              ? *conditions_.categoryRecord
                              : BuildCategoryRecord(store_.State().categories);
    return response;
  }
  if (request.recordType != MemoRecordType) {
    return Refused(code::BadUsage);
  }
  const auto found = store_.State().memos.find(request.recordId);
  if (found == store_.State().memos.end()) {
    return Refused(code::NoRecord);
  }
  const StoredMemo& memo = found->second;
  response.status = memo.state;
  response.memo = wire::CompactMemo{memo.category, memo.title, memo.body};
  return response;
}

wire::Response OrganizerDevice::GetTags(const wire::GetTagsRequest& request) {
  if (request.recordType != MemoRecordType ||
      (request.flags != ListMemosFlag && request.flags != (ListMemosFlag | PasswordSetFlag))) {
    return Refused(code::BadUsage);
  }
  const StoreState& state = store_.State();
  std::vector<TagEntry> tags;
  tags.reserve(state.memos.size() + state.tombstones.size());
  for (const auto& [id, memo] : state.memos) {
    tags.push_back({id, memo.state});
  }
  for (int32_t id : state.tombstones) {
    tags.push_back({id, DeletedState});
  }
  std::sort(tags.begin(), tags.end(),
            [](const TagEntry& a, const TagEntry& b) { return a.recordId < b.recordId; });
  wire::Response response;
  // The count says how many it holds; the table the library fills has room for 256.
  response.tagsHeld = static_cast<int32_t>(tags.size());
  if (tags.size() > tag_entry::TableCapacity) {
    tags.resize(tag_entry::TableCapacity);
  }
  response.tags = std::move(tags);
  return response;
}

wire::Response OrganizerDevice::PutTags(const wire::PutTagsRequest& request) {
  const bool statesKnown = std::all_of(request.tags.begin(), request.tags.end(), [](auto& tag) {
    return tag.state == LiveState || tag.state == MarkedState;
  });
  if (request.recordType != MemoRecordType || !statesKnown) {
    return Refused(code::BadUsage);
  }
  if (conditions_.lowBattery) {
    return Refused(code::LowBattery);
  }
  StoreState next = store_.State();
  std::vector<int32_t> deleted;
  for (const TagEntry& tag : request.tags) {
    // A mark for a memo that is already gone is no error: the PC's list may be older.
    if (tag.state != MarkedState || next.memos.erase(tag.recordId) == 0) {
      continue;
    }
    next.grants.erase(tag.recordId);
    next.tombstones.push_back(tag.recordId);
    if (next.tombstones.size() > TombstoneCapacity) {
      next.tombstones.pop_front();
    }
    deleted.push_back(tag.recordId);
  }
  if (deleted.empty()) {
    return Done();
  }
  if (!Commit(std::move(next))) {
    return Refused(code::NoMemory);
  }
  for (int32_t id : deleted) {
    Say("deleted memo " + std::to_string(id));
  }
  return Done();
}

bool OrganizerDevice::Commit(StoreState next) {
  if (const Status kept = store_.Commit(std::move(next)); !kept) {
    Say("cannot keep the change, refused with 2: " + kept.Reason());
    return false;
  }
  return true;
}

void OrganizerDevice::Say(const std::string& line) const {
  if (log_) {
    log_(line);
  }
}

}  // namespace orlisk::sim
