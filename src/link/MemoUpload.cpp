// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/MemoUpload.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "link/OrganizerText.h"
#include "link/StrNumber.h"

namespace orlisk {
namespace {

// The length of the part that starts at offset, which lies inside body.
std::size_t PartLength(std::string_view body, std::size_t offset) {
  std::size_t length = std::min<std::size_t>(MemoPartLength, body.size() - offset);
  const std::size_t end = offset + length;
  if (end < body.size() && length > 1 && body[end - 1] == '\r' && body[end] == '\n') {
    --length;  // the CR goes with its LF into the next part
  }
  return length;
}

}  // namespace

MemoParts CountMemoParts(std::string_view body) {
  MemoParts parts{body.size(), 1};
  for (std::size_t offset = PartLength(body, 0); offset < body.size(); ++parts.count) {
    offset += PartLength(body, offset);
  }
  return parts;
}

MemoParts CountMemoParts(std::u16string_view body) {
  return CountMemoParts(std::string_view(EncodeOrganizerText(body).bytes));
}

std::string TooManyPartsMessage(const MemoParts& parts) {
  return "The memo is too long for the Avigo: its " + std::to_string(parts.bytes) +
         " characters make " + std::to_string(parts.count) +
         " parts, and the Avigo lists at most " + std::to_string(MemoPartLimit) +
         " memos. Nothing was sent.";
}

Status MemoUpload::SendMemo(std::u16string_view title, std::u16string_view body, int16_t category) {
  const OrganizerText organizerTitle = EncodeOrganizerText(title);
  const OrganizerText organizerBody = EncodeOrganizerText(body);
  changedCharacters_ = organizerTitle.changes.count + organizerBody.changes.count;
  return SendMemo(std::string_view(organizerTitle.bytes), std::string_view(organizerBody.bytes),
                  category);
}

Status MemoUpload::SendMemo(std::string_view title, std::string_view body, int16_t category) {
  bool locked = false;
  bool lost = false;
  bool explained = false;
  record_.fill(0);

  const MemoParts memoParts = CountMemoParts(body);
  const std::size_t parts = memoParts.count;
  int storedParts = 0;
  storedParts_.clear();
  partCount_ = parts;
  if (parts > MemoPartLimit) {
    return Failure{ErrorKind::NotStorable, TooManyPartsMessage(memoParts)};
  }
  bool stopped = false;
  core_.progress.Start(static_cast<int>(parts));
  // The title field holds 256 bytes and nothing upstream limits a title; a part's number is
  // what tells the parts apart, so the title gives way to the longest number, in every part.
  const auto number = [parts](std::size_t i) {
    return parts == 1 ? std::string()
                      : " " + StrNumber(static_cast<int64_t>(i)) + " of" +
                            StrNumber(static_cast<int64_t>(parts));
  };
  const std::string_view partsTitle =
      title.substr(0, memo_record::TitleCapacity - number(parts).size());
  std::size_t offset = 0;
  for (std::size_t i = 1; i <= parts; ++i) {
    if (stop_ != nullptr && *stop_ != 0) {
      stopped = true;
      break;
    }
    const std::string partTitle = std::string(partsTitle) + number(i);
    const std::string_view partBody = body.substr(offset, PartLength(body, offset));
    offset += partBody.size();
    int32_t recordId = 0;
    switch (StorePart(partTitle, partBody, category, recordId)) {
      case Part::Stored:
        storedParts_.push_back({recordId, partTitle});
        if (whenStored_) {
          whenStored_(storedParts_.back());
        }
        core_.progress.Step(++storedParts);
        break;
      case Part::Locked:
        locked = true;
        break;
      case Part::Lost:
        lost = true;
        break;
      case Part::Explained:
        explained = true;
        break;
    }
  }
  core_.progress.Finish();
  // The last refusal read says what kind of failure it was, as its message did.
  const ErrorKind refusal = KindOfResponse(sessions_.LastResponse());
  if (locked) {
    return Failure{ErrorKind::Locked, std::string(LockedMessage)};
  }
  if (lost) {
    return Failure{refusal, std::string(NotSentMessage)};
  }
  if (stopped) {
    return Failure{ErrorKind::Stopped, "stopped before the last part"};
  }
  if (explained) {
    return Failure{refusal, {}};
  }
  return {};
}

Status MemoUpload::StoreRecord(std::string_view title, std::string_view body, int16_t category) {
  if (title.size() > memo_record::TitleCapacity || body.size() > memo_record::BodyCapacity ||
      category < 0 || category >= static_cast<int16_t>(CategoryCount)) {
    return Failure{ErrorKind::NotStorable, std::string(NotSentMessage)};
  }
  record_.fill(0);
  int32_t recordId = 0;
  switch (StorePart(title, body, category, recordId)) {
    case Part::Stored:
      return {};
    case Part::Locked:
      return Failure{ErrorKind::Locked, std::string(LockedMessage)};
    case Part::Lost:
    case Part::Explained:
      break;
  }
  return Failure{KindOfResponse(sessions_.LastResponse()), std::string(NotSentMessage)};
}

MemoUpload::Part MemoUpload::StorePart(std::string_view title, std::string_view body,
                                       int16_t category, int32_t& recordId) {
  namespace mr = memo_record;
  const RecordIdRequest request = MakeRecordIdRequest(static_cast<int>(body.size()));
  bool stored = false;
  if (CallLibrary(core_.library.TOPS_GetSysInfo, RecordIdInfoCode, request.data(), &recordId) ==
      1) {
    if (whenGranted_) {
      whenGranted_({recordId, std::string(title)});
    }
    PutLE16(record_, mr::TitleLengthOffset, static_cast<int16_t>(title.size()));
    std::memcpy(&record_[mr::TitleOffset], title.data(), title.size());
    PutLE16(record_, mr::BodyLengthOffset, static_cast<int16_t>(body.size()));
    std::memcpy(&record_[mr::BodyOffset], body.data(), body.size());
    record_[mr::CategoryOffset] = static_cast<uint8_t>(category);
    const uint8_t* bytes = record_.data();
    stored =
        CallLibrary(core_.library.TOPS_PutRecord, MemoRecordType, recordId, int32_t{0}, bytes) == 1;
  }
  if (stored) {
    return Part::Stored;
  }
  // A refused ID and a refused store are explained the same way; a part that nobody
  // explained must not look sent.
  const int16_t response = sessions_.ReadDeviceResponse();
  if (response == 0) {
    return Part::Locked;
  }
  return response < 0 ? Part::Lost : Part::Explained;
}

}  // namespace orlisk
