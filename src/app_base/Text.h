// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Conversions between the window's text and organizer or platform text.
#include <QString>
#include <string>
#include <string_view>

#include "base/Cp1252.h"
#include "link/OrganizerText.h"
#include "platform/QtText.h"  // FromUtf8

namespace orlisk {

// The window's text as the program's UTF-16 text, without a copy.
inline std::u16string_view TextView(const QString& text) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<std::size_t>(text.size()));
}

// Organizer bytes for the window's text, transliterated where Windows-1252 lacks a character.
inline std::string ToOrganizerText(const QString& text) {
  return EncodeOrganizerText(TextView(text)).bytes;
}

inline QString FromOrganizerText(std::string_view bytes) {
  const std::u16string text = DecodeCp1252(bytes);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The characters of title and body that will not reach the organizer as they are.
[[nodiscard]] TextChanges ChangesIn(const QString& title, const QString& body);

// " 3 characters will change: → ✓ 😀 (→→-> ✓→? 😀→?)" (the first few; an invisible one as its
// code, "U+200B"), then in parentheses what each becomes on its own (OrganizerFormOf; an
// invisible one "(dropped)"); empty when nothing changes.
[[nodiscard]] std::string ChangeWarning(const TextChanges& changes);

// " 3 characters were changed" (ChangedCharactersText), after a send that changed some; empty
// when none.
[[nodiscard]] std::string ChangedReport(std::size_t changed);

}  // namespace orlisk
