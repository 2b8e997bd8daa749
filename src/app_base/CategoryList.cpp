// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/CategoryList.h"

#include <QComboBox>

#include "app_base/Text.h"
#include "link/CategoryTable.h"
#include "link/Records.h"

namespace orlisk {

void AddCategoryNames(QComboBox& list, const CategoryTable& table) {
  for (uint8_t n = 0; n < CategoryCount; ++n) {
    list.addItem(FromOrganizerText(table.CategoryName(n)));
  }
  list.setCurrentIndex(0);
}

int16_t SelectedCategory(const QComboBox& list) {
  const int index = list.currentIndex();
  if (index < 0 || list.currentText() != list.itemText(index)) {
    return 0;
  }
  return static_cast<int16_t>(index);
}

}  // namespace orlisk
