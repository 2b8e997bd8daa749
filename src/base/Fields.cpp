// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "base/Fields.h"

namespace orlisk {
namespace {

bool Fits(std::size_t size, std::size_t at, std::size_t n) {
  return at <= size && size - at >= n;
}

}  // namespace

void PutLE16(std::span<uint8_t> record, std::size_t at, int16_t value) {
  if (!Fits(record.size(), at, 2)) {
    return;
  }
  const auto bits = static_cast<uint16_t>(value);
  record[at] = static_cast<uint8_t>(bits);
  record[at + 1] = static_cast<uint8_t>(bits >> 8);
}

int16_t GetLE16(std::span<const uint8_t> record, std::size_t at) {
  if (!Fits(record.size(), at, 2)) {
    return 0;
  }
  return static_cast<int16_t>(FieldReader(record.subspan(at)).U16());
}

void PutLE32(std::span<uint8_t> record, std::size_t at, int32_t value) {
  if (!Fits(record.size(), at, 4)) {
    return;
  }
  const auto bits = static_cast<uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    record[at + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

int32_t GetLE32(std::span<const uint8_t> record, std::size_t at) {
  if (!Fits(record.size(), at, 4)) {
    return 0;
  }
  return static_cast<int32_t>(FieldReader(record.subspan(at)).U32());
}

}  // namespace orlisk
