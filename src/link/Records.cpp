#include "link/Records.h"

#include <algorithm>

namespace orlisk {

std::string_view CategorySlot::Name() const {
  const std::size_t length = std::min<std::size_t>(NameLength(), CategoryNameCapacity);
  return {reinterpret_cast<const char*>(bytes + category_slot::NameOffset), length};
}

CategorySlot SlotOf(const CategoryRecord& record, std::size_t k) {
  return CategorySlot{record.data() + category_record::FirstSlotOffset + k * category_slot::Size};
}

void PutCategorySlot(CategoryRecord& record, std::size_t k, std::string_view name, uint8_t code) {
  uint8_t* slot = record.data() + category_record::FirstSlotOffset + k * category_slot::Size;
  const std::size_t length = std::min(name.size(), CategoryNameCapacity);
  slot[category_slot::NameLengthOffset] = static_cast<uint8_t>(length);
  std::copy_n(name.begin(), length, slot + category_slot::NameOffset);
  slot[category_slot::CodeOffset] = code;
}

RecordIdRequest MakeRecordIdRequest(int bodyPartLength) {
  RecordIdRequest request{};
  PutLE16(request.data(), static_cast<int16_t>(bodyPartLength + RecordOverhead));
  PutLE16(request.data() + 2, 1);
  return request;
}

void PutLE16(uint8_t* field, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  field[0] = static_cast<uint8_t>(bits % 256);
  field[1] = static_cast<uint8_t>(bits / 256);
}

int16_t GetLE16(const uint8_t* field) {
  return static_cast<int16_t>(static_cast<uint16_t>(field[1] * 256 + field[0]));
}

void PutLE32(uint8_t* field, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    field[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

int32_t GetLE32(const uint8_t* field) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    bits |= static_cast<uint32_t>(field[i]) << (8 * i);
  }
  return static_cast<int32_t>(bits);
}

}  // namespace orlisk
