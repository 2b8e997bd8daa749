// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlisk {

// The program's one UTF-8 encoder. Appends code point c (a scalar value: no surrogate, at most
// U+10FFFF) to out as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
[[nodiscard]] std::string ToUtf8(std::u16string_view text);

// The program's one UTF-8 decoder. The code point of the sequence at bytes[i] (i inside bytes)
// and its length in bytes; nullopt, length 1, when the sequence is not well formed: overlong, a
// surrogate, beyond U+10FFFF, or cut short.
[[nodiscard]] std::optional<char32_t> Utf8At(std::string_view bytes, std::size_t i,
                                             std::size_t& length);
// Appends code point c (a scalar value) to text as UTF-16.
void AppendUtf16(std::u16string& text, char32_t c);
// UTF-8 as UTF-16; a malformed sequence becomes U+FFFD, one for each byte that starts none.
[[nodiscard]] std::u16string Utf16FromUtf8(std::string_view utf8);

// Text for a place that would obey or hide control characters (a terminal, a line of a list):
// UTF-8 characters stay as they are, while control characters (tab, ESC, C1 controls included)
// and bytes that are no UTF-8 are written as \xHH, one for each byte, so that no text can move
// the cursor, retitle a window or hide what the line says.
[[nodiscard]] std::string ControlsEscaped(std::string_view utf8);

}  // namespace orlisk
