// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Fixed-layout records exchanged with the connectivity library. Layouts are the organizer's;
// every multi-byte field is little-endian and every text length counts 8-bit bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/Fields.h"

namespace orlisk {

inline constexpr int32_t MemoRecordType = 1;
inline constexpr int32_t CategoryRecordType = 32772;
inline constexpr int32_t CategoryRecordId = 1;
inline constexpr int32_t RecordIdInfoCode = 30;

// Characters of one memo part, and the size of the body field.
inline constexpr int MemoPartLength = 3584;

// The organizer's eight categories, 0-7, each named by at most 16 bytes.
inline constexpr std::size_t CategoryCount = 8;
inline constexpr std::size_t CategoryNameCapacity = 16;

// A record size, as asked for with a record ID, is the body's length and this overhead.
inline constexpr int RecordOverhead = 25;

// MemoRecord: 4496 bytes.
namespace memo_record {
inline constexpr std::size_t Size = 4496;
inline constexpr std::size_t CategoryOffset = 130;
inline constexpr std::size_t TitleLengthOffset = 131;
inline constexpr std::size_t TitleOffset = 133;
inline constexpr std::size_t TitleCapacity = 256;
inline constexpr std::size_t BodyLengthOffset = 389;
inline constexpr std::size_t BodyOffset = 391;
inline constexpr std::size_t BodyCapacity = MemoPartLength;
}  // namespace memo_record
using MemoRecord = std::array<uint8_t, memo_record::Size>;

// CategoryRecord: 184 bytes holding eight CategorySlots from offset 34.
namespace category_record {
inline constexpr std::size_t Size = 184;
inline constexpr std::size_t FirstSlotOffset = 34;  // CategoryCount slots from here
}  // namespace category_record
using CategoryRecord = std::array<uint8_t, category_record::Size>;

// CategorySlot: 18 bytes: name length (0-16), 16 name bytes, code (CodeBase + category number).
namespace category_slot {
inline constexpr uint8_t CodeBase = 128;
inline constexpr std::size_t Size = 18;
inline constexpr std::size_t NameLengthOffset = 0;
inline constexpr std::size_t NameOffset = 1;  // CategoryNameCapacity bytes
inline constexpr std::size_t CodeOffset = 17;
}  // namespace category_slot

// A view of slot k (0-7) of a category record.
struct CategorySlot {
  const uint8_t* bytes;
  [[nodiscard]] uint8_t NameLength() const { return bytes[category_slot::NameLengthOffset]; }
  [[nodiscard]] uint8_t Code() const { return bytes[category_slot::CodeOffset]; }
  [[nodiscard]] std::string_view Name() const;  // clamped to the 16 name bytes
};
[[nodiscard]] CategorySlot SlotOf(const CategoryRecord& record, std::size_t k);
// Writes slot k (0-7): the name (cut to CategoryNameCapacity bytes), its length and the code.
void PutCategorySlot(CategoryRecord& record, std::size_t k, std::string_view name, uint8_t code);

// RecordIdRequest: 4 bytes: record size (body part length + RecordOverhead), then 1.
using RecordIdRequest = std::array<uint8_t, 4>;
[[nodiscard]] RecordIdRequest MakeRecordIdRequest(int bodyPartLength);

// TagEntry: 8 bytes: record id (32-bit), 2 bytes the library fills, state (16-bit signed).
namespace tag_entry {
inline constexpr std::size_t Size = 8;
inline constexpr std::size_t RecordIdOffset = 0;
inline constexpr std::size_t StateOffset = 6;
inline constexpr std::size_t TableCapacity = 256;
}  // namespace tag_entry
using TagTableBytes = std::array<uint8_t, tag_entry::Size * tag_entry::TableCapacity>;

// The most parts a memo is sent as: the organizer lists its memos in one tag table, so a memo
// of more parts could never be listed, nor read back, whole.
inline constexpr std::size_t MemoPartLimit = tag_entry::TableCapacity;

// The two fields of a TagEntry that the program uses (bytes 4-5 belong to the library); also
// what travels on the wire for each entry.
struct TagEntry {
  int32_t recordId = 0;
  int16_t state = 0;
  bool operator==(const TagEntry&) const = default;
};

// The bytes of tag entry k (0-255) of a table laid out as TagTableBytes.
[[nodiscard]] std::span<uint8_t, tag_entry::Size> TagEntryBytes(uint8_t* table, std::size_t k);
[[nodiscard]] std::span<const uint8_t, tag_entry::Size> TagEntryBytes(const uint8_t* table,
                                                                      std::size_t k);
// Reads the entry's two fields; writes them with bytes 4-5 zero.
[[nodiscard]] TagEntry ReadTagEntry(std::span<const uint8_t, tag_entry::Size> bytes);
void PutTagEntry(std::span<uint8_t, tag_entry::Size> bytes, TagEntry entry);

}  // namespace orlisk
