// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "import/WordName.h"

#include <algorithm>

namespace orlisk {

bool IsWordDocumentName(std::string_view name) {
  return name.ends_with(".doc") || name.ends_with(".DOC");
}

std::u16string WithLineFeeds(std::u16string_view text) {
  std::u16string converted;
  converted.reserve(text.size() +
                    static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\r')));
  for (const char16_t c : text) {
    converted.push_back(c);
    if (c == u'\r') {
      converted.push_back(u'\n');
    }
  }
  return converted;
}

}  // namespace orlisk
