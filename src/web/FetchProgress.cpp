// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "web/FetchProgress.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "link/StrNumber.h"

namespace orlisk {

std::optional<std::string> FetchProgressText(int32_t progress, int32_t progressMax) {
  if (progress <= 0 || progressMax <= 0) {
    return std::nullopt;
  }
  int32_t hundredfold = 0;
  if (__builtin_mul_overflow(progress, 100, &hundredfold)) {
    return std::nullopt;
  }
  // nearbyint rounds in the current mode, which is to nearest with ties to even unless
  // someone changed it.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double p = std::nearbyint(static_cast<double>(hundredfold) / progressMax);
  std::fesetround(saved);
  if (p > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  return " Fetched: " + StrNumber(static_cast<int64_t>(p)) + " %";
}

}  // namespace orlisk
