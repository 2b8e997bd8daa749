// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What the organizer-text encoder promises for any UTF-16 (lone and reversed surrogates
// included), written down once: the fuzz target aborts when a check fails, and the link tests
// run their table of texts through the same check.
//   - every byte is a Windows-1252 code; one of the five codes Windows leaves unassigned (0x81,
//     0x8D, 0x8F, 0x90, 0x9D) comes only from the C1 control of the same value in the text;
//   - no control byte but tab, LF and CR;
//   - at most MaxBytesPerCharacter bytes per character of the text;
//   - a text with nothing to change is exactly its Windows-1252 bytes, with each line or
//     paragraph separator as CR LF;
//   - the summary agrees with the bytes (length, changes), and encoding again gives the same.
//
// Returns an empty string when every invariant held, else the one that broke.

#include <string>
#include <string_view>

namespace orlisk {

[[nodiscard]] std::string CheckOrganizerText(std::u16string_view text);

}  // namespace orlisk
