// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What the Word reader promises on any input, written down once: the fuzz target aborts when a
// check fails, and tests/import runs the .doc fixtures (its seeds) and broken copies of them
// through the same check. Beyond "no crash, no read outside the input, no hang" (the sanitizers
// and libFuzzer's time-out): the reader never holds more than MostHeldForFile at once; a failure
// has a reason and no text; a text holds no field marks, has a CR before every cell end and is
// never longer than twice the file; reading the same bytes again gives the same result.
//
// Returns an empty string when every invariant held, else the one that broke.

#include <cstdint>
#include <span>
#include <string>

namespace orlisk {

[[nodiscard]] std::string CheckWordReader(std::span<const uint8_t> file);

}  // namespace orlisk
