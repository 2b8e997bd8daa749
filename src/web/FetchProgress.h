// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace orlisk {

// The status text for a load's progress: " Fetched: " + StrNumber(p) + " %", where p is
// progress x 100 / progressMax rounded to the nearest whole number, an exact half to the even
// neighbour, and not limited to 100. Nothing when either value is 0 or below, when the
// product overflows 32 bits or when p does not fit 16 bits.
[[nodiscard]] std::optional<std::string> FetchProgressText(int32_t progress, int32_t progressMax);

}  // namespace orlisk
