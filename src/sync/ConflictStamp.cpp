// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/ConflictStamp.h"

#include <time.h>

#include <array>
#include <ctime>

namespace orlisk::sync {

// Breaks the seconds into local calendar fields, then formats those, using only its own buffers.
std::string ConflictStamp(int64_t now) {
  const time_t seconds = static_cast<time_t>(now);
  struct tm local {};
  std::array<char, 32> text{};
  // strftime returns 0 when the text and its terminator do not fit.
  if (localtime_r(&seconds, &local) == nullptr ||
      std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local) == 0) {
    return "00000000-000000";
  }
  return text.data();
}

}  // namespace orlisk::sync
