// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer's eight category names, held for the whole run in one CategoryRecord. All
// zero at start, so every name is empty until the first LoadCategoryTable.

#include <cstdint>
#include <string>

#include "link/LinkCore.h"
#include "link/Records.h"

namespace orlisk {

class CategoryTable {
 public:
  explicit CategoryTable(LinkCore core) : core_(core) {}

  // Reloads the table from the organizer; needs an open session. The status is not looked at,
  // and a failed read leaves the table as it was. True when the library filled it: callers that
  // show the names anyway may pass over it, one that reports names as read must not.
  bool LoadCategoryTable();
  // Name (8-bit text) of category n: the names of every slot whose code is n + 128, joined in
  // slot order; empty when none carries it, and for n of 128 or more.
  [[nodiscard]] std::string CategoryName(uint8_t n) const;

  [[nodiscard]] const CategoryRecord& Record() const { return record_; }

 private:
  LinkCore core_;
  CategoryRecord record_{};
};

}  // namespace orlisk
