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

  // Reloads the table from the organizer; needs an open session. Neither the status nor the
  // library's result is looked at: a failed read leaves the table as it was.
  void LoadCategoryTable();
  // Name (8-bit text) of category n: the names of every slot whose code is n + 128, joined in
  // slot order; empty when none carries it, and for n of 128 or more.
  [[nodiscard]] std::string CategoryName(uint8_t n) const;

  [[nodiscard]] const CategoryRecord& Record() const { return record_; }

 private:
  LinkCore core_;
  CategoryRecord record_{};
};

}  // namespace orlisk
