#include "link/ViveZir.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "link/StrNumber.h"

namespace orlisk {
namespace {

// An absent library function counts as a failed call.
template <typename Fn, typename... Args>
int32_t Call(const Fn& fn, Args... args) {
  return fn ? fn(args...) : 0;
}

}  // namespace

std::string_view ResponseMessage(int32_t responseCode) {
  switch (responseCode) {
    case 1:
      return "No Record ID of that type exists";
    case 2:
      return "Insufficient space in memory";
    case 4:
      return "ID Unavailable because ID table is full";
    case 5:
      return "Bad Usage";
    case 6:
      return "Object was incorrect size";
    case 7:
      return "Low battery. Unable to complete operation";
    default:
      return {};
  }
}

bool MakePasswordBlock(std::string_view password, PasswordBlock& block) {
  block.fill(0);
  if (password.size() >= 9) {
    return false;
  }
  std::copy(password.begin(), password.end(), block.begin());
  return true;
}

ViveZir::ViveZir(const TopsLibrary& library, MessageSink& messages)
    : ViveZir(library, messages, noProgress_) {}

ViveZir::ViveZir(const TopsLibrary& library, MessageSink& messages, Progress& progress)
    : library_(library), messages_(messages), progress_(progress) {}

bool ViveZir::OpenLinkSession(int16_t port) {
  // The library may write into the name; it gets a copy that is dropped afterwards.
  std::array<char, LinkName.size() + 1> name{};
  std::copy(LinkName.begin(), LinkName.end(), name.begin());
  return Call(library_.TOPS_BeginSession, int32_t{port}, int32_t{1}, name.data()) == 1;
}

void ViveZir::CloseLinkSession() {
  (void)Call(library_.TOPS_EndSession);
}

int16_t ViveZir::ReadDeviceResponse() {
  int32_t reserved = 0;
  int32_t code = 0;
  if (Call(library_.TOPS_GetUnexpectedResponse, &reserved, &code) != 1) {
    return -1;
  }
  if (code == 0) {
    return 0;
  }
  const std::string_view message = ResponseMessage(code);
  if (message.empty()) {
    return -1;
  }
  messages_.ShowMessage(message);
  return static_cast<int16_t>(code);
}

bool ViveZir::UnlockOrganizer(std::string_view password) {
  PasswordBlock block{};
  if (!MakePasswordBlock(password, block)) {
    return false;
  }
  if (Call(library_.TOPS_PutCommand, int32_t{0}, static_cast<const uint8_t*>(block.data())) == 1) {
    return true;
  }
  (void)ReadDeviceResponse();
  return false;
}

void ViveZir::LoadCategoryTable() {
  int32_t status = 0;
  (void)Call(library_.TOPS_GetRecord, CategoryRecordType, CategoryRecordId, &status,
             categoryTable_.data());
}

std::string ViveZir::CategoryName(uint8_t n) const {
  std::string name;
  if (n >= 128) {
    return name;  // no code byte can name it
  }
  const auto code = static_cast<uint8_t>(n + 128);
  for (std::size_t k = 0; k < category_record::SlotCount; ++k) {
    const CategorySlot slot = SlotOf(categoryTable_, k);
    if (slot.Code() == code) {
      name += slot.Name();
    }
  }
  return name;
}

int16_t ViveZir::SendMemo(std::string_view title, std::string_view body, int16_t category) {
  namespace mr = memo_record;
  bool locked = false;
  bool lost = false;
  record_.fill(0);

  const std::size_t parts =
      std::max<std::size_t>(1, (body.size() + MemoPartLength - 1) / MemoPartLength);
  int storedParts = 0;
  progress_.Start(static_cast<int>(parts));
  for (std::size_t i = 1; i <= parts; ++i) {
    std::string partTitle(title);
    if (parts > 1) {
      partTitle += ' ';
      partTitle += StrNumber(static_cast<int64_t>(i));
      partTitle += " of";
      partTitle += StrNumber(static_cast<int64_t>(parts));
    }
    // The title field holds 256 bytes and nothing upstream limits a title.
    partTitle.resize(std::min(partTitle.size(), mr::TitleCapacity));
    const std::string_view partBody = body.substr((i - 1) * MemoPartLength, MemoPartLength);

    const RecordIdRequest request = MakeRecordIdRequest(static_cast<int>(partBody.size()));
    int32_t recordId = 0;
    bool stored = false;
    if (Call(library_.TOPS_GetSysInfo, RecordIdInfoCode, request.data(), &recordId) == 1) {
      PutLE16(&record_[mr::TitleLengthOffset], static_cast<int16_t>(partTitle.size()));
      std::memcpy(&record_[mr::TitleOffset], partTitle.data(), partTitle.size());
      PutLE16(&record_[mr::BodyLengthOffset], static_cast<int16_t>(partBody.size()));
      std::memcpy(&record_[mr::BodyOffset], partBody.data(), partBody.size());
      record_[mr::CategoryOffset] = static_cast<uint8_t>(category);
      stored = Call(library_.TOPS_PutRecord, MemoRecordType, recordId, int32_t{0},
                    static_cast<const uint8_t*>(record_.data())) == 1;
    }
    if (stored) {
      progress_.Step(++storedParts);
    } else {
      // A refused ID and a refused store are explained the same way; a part that nobody
      // explained must not look sent.
      const int16_t response = ReadDeviceResponse();
      if (response == 0) {
        locked = true;
      } else if (response < 0) {
        lost = true;
      }
    }
  }
  progress_.Finish();
  if (locked) {
    return ResultLocked;
  }
  return lost ? ResultNotSent : 0;
}

}  // namespace orlisk
