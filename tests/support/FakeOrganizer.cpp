#include "support/FakeOrganizer.h"

#include <algorithm>
#include <cstring>

namespace orlisk::test {

FakeOrganizer::FakeOrganizer(Journal& journal) : journal_(journal) {
  library_.TOPS_BeginSession = [this](int32_t port, int32_t mode, char* linkName) {
    journal_.Add("TOPS_BeginSession(" + std::to_string(port) + ", " + std::to_string(mode) + ", '" +
                 std::string(linkName) + "')");
    unlocked = false;
    lastResponse.reset();
    return linkAvailable ? 1 : 0;
  };
  library_.TOPS_EndSession = [this] {
    journal_.Add("TOPS_EndSession()");
    return 1;
  };
  library_.TOPS_GetUnexpectedResponse = [this](int32_t*, int32_t* code) {
    journal_.Add("TOPS_GetUnexpectedResponse()");
    if (!lastResponse) {
      return 0;
    }
    *code = *lastResponse;
    return 1;
  };
  library_.TOPS_PutCommand = [this](int32_t command, const uint8_t* block) {
    const std::string given(reinterpret_cast<const char*>(block),
                            strnlen(reinterpret_cast<const char*>(block), 8));
    journal_.Add("TOPS_PutCommand(" + std::to_string(command) + ")");
    if (lineDown) {
      return 0;
    }
    if (password && given == *password) {
      unlocked = true;
      return 1;
    }
    return Refuse(0);
  };
  library_.TOPS_GetSysInfo = [this](int32_t infoCode, const uint8_t* request, int32_t* id) {
    const int size = GetLE16(request);
    journal_.Add("TOPS_GetSysInfo(" + std::to_string(infoCode) + ", size " + std::to_string(size) +
                 ")");
    if (lineDown) {
      lastResponse.reset();
      return 0;
    }
    if (Locked()) {
      return Refuse(0);
    }
    if (!sysInfoRefusals.empty()) {
      const int32_t code = sysInfoRefusals.front();
      sysInfoRefusals.pop_front();
      return Refuse(code);
    }
    *id = nextRecordId_++;
    grantedSizes_[*id] = size;
    return 1;
  };
  library_.TOPS_PutRecord = [this](int32_t type, int32_t id, int32_t flags, const uint8_t* record) {
    namespace mr = memo_record;
    StoredMemo memo;
    memo.recordId = id;
    memo.category = record[mr::CategoryOffset];
    memo.title.assign(
        reinterpret_cast<const char*>(record + mr::TitleOffset),
        std::min<std::size_t>(GetLE16(record + mr::TitleLengthOffset), mr::TitleCapacity));
    memo.body.assign(
        reinterpret_cast<const char*>(record + mr::BodyOffset),
        std::min<std::size_t>(GetLE16(record + mr::BodyLengthOffset), mr::BodyCapacity));
    memo.requestedSize = grantedSizes_.count(id) != 0 ? grantedSizes_[id] : -1;
    journal_.Add("TOPS_PutRecord(" + std::to_string(type) + ", " + std::to_string(id) + ", " +
                 std::to_string(flags) + ", '" + memo.title + "', " +
                 std::to_string(memo.body.size()) + ")");
    if (lineDown) {
      lastResponse.reset();
      return 0;
    }
    if (Locked()) {
      return Refuse(0);
    }
    if (!putRecordRefusals.empty()) {
      const int32_t code = putRecordRefusals.front();
      putRecordRefusals.pop_front();
      return Refuse(code);
    }
    memos.push_back(std::move(memo));
    return 1;
  };
  library_.TOPS_GetRecord = [this](int32_t type, int32_t id, int32_t* status, uint8_t* record) {
    journal_.Add("TOPS_GetRecord(" + std::to_string(type) + ", " + std::to_string(id) + ")");
    if (lineDown) {
      lastResponse.reset();
      return 0;
    }
    if (Locked()) {
      return Refuse(0);
    }
    if (type == CategoryRecordType && id == CategoryRecordId) {
      std::memcpy(record, categories.data(), categories.size());
      *status = 0;
      return 1;
    }
    return Refuse(1);
  };
  // Tag lists are not kept: TOPS_GetTags and TOPS_PutTags stay absent and fail.
}

void FakeOrganizer::SetCategory(int slot, std::string_view name, uint8_t code) {
  uint8_t* bytes =
      categories.data() + category_record::FirstSlotOffset + slot * category_slot::Size;
  bytes[category_slot::NameLengthOffset] = static_cast<uint8_t>(name.size());
  std::memcpy(bytes + category_slot::NameOffset, name.data(),
              std::min(name.size(), category_slot::NameCapacity));
  bytes[category_slot::CodeOffset] = code;
}

int32_t FakeOrganizer::Refuse(int32_t code) {
  lastResponse = code;
  return 0;
}

}  // namespace orlisk::test
