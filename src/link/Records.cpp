// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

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
  PutLE16(request, 0, static_cast<int16_t>(bodyPartLength + RecordOverhead));
  PutLE16(request, 2, 1);
  return request;
}

std::span<uint8_t, tag_entry::Size> TagEntryBytes(uint8_t* table, std::size_t k) {
  return std::span<uint8_t, tag_entry::Size>(table + k * tag_entry::Size, tag_entry::Size);
}

std::span<const uint8_t, tag_entry::Size> TagEntryBytes(const uint8_t* table, std::size_t k) {
  return std::span<const uint8_t, tag_entry::Size>(table + k * tag_entry::Size, tag_entry::Size);
}

TagEntry ReadTagEntry(std::span<const uint8_t, tag_entry::Size> bytes) {
  return {GetLE32(bytes, tag_entry::RecordIdOffset), GetLE16(bytes, tag_entry::StateOffset)};
}

void PutTagEntry(std::span<uint8_t, tag_entry::Size> bytes, TagEntry entry) {
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  PutLE32(bytes, tag_entry::RecordIdOffset, entry.recordId);
  PutLE16(bytes, tag_entry::StateOffset, entry.state);
}

}  // namespace orlisk
