// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The one codec for organizer text: one byte per character in the Windows-1252 code page.
// A character with no code there goes to the organizer as '?', one '?' per character (a
// surrogate pair is one character).

#include <string>
#include <string_view>

namespace orlisk {

[[nodiscard]] std::string EncodeCp1252(std::u16string_view text);
[[nodiscard]] std::u16string DecodeCp1252(std::string_view bytes);

// The number of organizer bytes that text becomes, without building them.
[[nodiscard]] std::size_t Cp1252Length(std::u16string_view text);

}  // namespace orlisk
