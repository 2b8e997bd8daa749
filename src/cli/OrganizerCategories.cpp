// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/OrganizerCategories.h"
#include "cli/CliText.h"

namespace orlisk::cli {

std::optional<int16_t> CategoryNumber(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + static_cast<int>(CategoryCount)) {
    return static_cast<int16_t>(text[0] - '0');
  }
  return std::nullopt;
}

// Loads the category table, unlocking the organizer when it has to. Returns ExitDone or the
// status of the refusal it reported.
int LoadCategories(Invocation& run, ViveZir& link) {
  for (;;) {
    if (link.categories.LoadCategoryTable()) {
      return ExitDone;
    }
    (void)link.sessions.ReadDeviceResponse();
    if (!run.UnlockAfterLock(link)) {
      return run.Refused(link, "the categories were not read");
    }
  }
}

std::string CategoryList(const ViveZir& link) {
  std::string names;
  for (std::size_t n = 0; n < CategoryCount; ++n) {
    names +=
        (n ? ", " : "") + Utf8FromOrganizer(link.categories.CategoryName(static_cast<uint8_t>(n)));
  }
  return names;
}

// The category as a line shows it: its name, or its number when the names were not read.
std::string CategoryField(const ViveZir& link, const MemoCacheEntry& entry) {
  return link.memoList.CategoriesRead() ? FieldFromOrganizer(entry.categoryName)
                                        : std::to_string(entry.category);
}

}  // namespace orlisk::cli
