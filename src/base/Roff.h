// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Text as a man page's roff shows it, for the programs that write the pages from their tables.

#include <string>
#include <string_view>

namespace orlisk {

// A backslash escaped; with minus, each hyphen a minus, as options are typed.
inline std::string Roff(std::string_view text, bool minus) {
  std::string shown;
  for (const char c : text) {
    if (c == '\\') {
      shown += "\\e";
    } else if (c == '-' && minus) {
      shown += "\\-";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace orlisk
