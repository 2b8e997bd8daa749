// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Text between the terminal (UTF-8) and the organizer (one Windows-1252 byte a character),
// and the two shapes the subcommands print it in: tab-separated lines and JSON (base's
// JsonWriter).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/JsonWriter.h"

namespace orlisk::cli {

// UTF-8 as UTF-16; a malformed sequence becomes U+FFFD, one for each byte that starts none.
[[nodiscard]] std::u16string FromUtf8(std::string_view utf8);
// Organizer bytes as UTF-8, every byte as it stands (line ends included).
[[nodiscard]] std::string Utf8FromOrganizer(std::string_view organizerText);
// Organizer bytes for one field of a tab-separated line: UTF-8, with control bytes as \xHH
// and a backslash doubled, as organizer-sim --list prints titles.
[[nodiscard]] std::string FieldFromOrganizer(std::string_view organizerText);
// Text for a message on standard error, which a terminal may show: UTF-8 characters stay
// as they are, while control characters (ESC, C1 controls included) and bytes that are no
// UTF-8 are written as \xHH, one for each byte, so that no name can move the cursor, retitle
// the window or hide what the line says. Data on standard output never goes through this.
[[nodiscard]] std::string ForMessage(std::string_view text);
// Equal when each character matches the other's, upper and lower case of a letter of the
// organizer's code page counting as the same.
[[nodiscard]] bool SameIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace orlisk::cli
