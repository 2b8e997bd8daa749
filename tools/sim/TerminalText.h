// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Between the terminal's UTF-8 and the organizer's one byte per character (Windows-1252).

#include <string>
#include <string_view>

namespace orlisk::sim {

// Organizer bytes for the terminal, control bytes escaped (\xHH), so that a title never
// breaks the one-memo-a-line output.
[[nodiscard]] std::string ToTerminal(std::string_view organizerText);
// Organizer bytes as UTF-8, every byte a character, control bytes (line ends) as they are.
[[nodiscard]] std::string ToUtf8Text(std::string_view organizerText);
// Terminal text as organizer bytes; bad UTF-8 and characters without a code become '?'.
[[nodiscard]] std::string FromTerminal(std::string_view utf8);

}  // namespace orlisk::sim
