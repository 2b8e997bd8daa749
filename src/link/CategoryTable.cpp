// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/CategoryTable.h"

namespace orlisk {

bool CategoryTable::LoadCategoryTable() {
  int32_t status = 0;
  return CallLibrary(core_.library.TOPS_GetRecord, CategoryRecordType, CategoryRecordId, &status,
                     record_.data()) == 1;
}

std::string CategoryTable::CategoryName(uint8_t n) const {
  std::string name;
  if (n >= 256 - category_slot::CodeBase) {
    return name;  // no code byte can name it
  }
  const auto code = static_cast<uint8_t>(n + category_slot::CodeBase);
  for (std::size_t k = 0; k < CategoryCount; ++k) {
    const CategorySlot slot = SlotOf(record_, k);
    if (slot.Code() == code) {
      name += slot.Name();
    }
  }
  return name;
}

}  // namespace orlisk
