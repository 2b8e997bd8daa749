// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer's category names in a panel's list, as the composer and the web panel's twin of
// it show them. Each panel keeps its own steps around these (when the list is emptied, when the
// table is loaded); this is only what both do alike.

#include <cstdint>

class QComboBox;

namespace orlisk {

class CategoryTable;

// Adds the table's names of categories 0 to CategoryCount - 1 to list and selects the first.
void AddCategoryNames(QComboBox& list, const CategoryTable& table);

// The category a memo from list goes to: the selected entry's number, or 0 when no entry is
// selected (a typed text that names no entry selects none).
[[nodiscard]] int16_t SelectedCategory(const QComboBox& list);

}  // namespace orlisk
