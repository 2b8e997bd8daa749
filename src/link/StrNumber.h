// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstdint>
#include <string>

namespace orlisk {

// How the program writes a number into text: one leading blank for a number that is not
// negative, the minus sign for a negative one (" 3", "-9").
[[nodiscard]] std::string StrNumber(int64_t value);

// Reads such a text back: leading blanks skipped, a fraction rounded half away from zero.
// Empty or non-numeric text gives 0, and so does a value outside the 16-bit signed range.
[[nodiscard]] int16_t ParseStrNumber(std::string_view text);

}  // namespace orlisk
