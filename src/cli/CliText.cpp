// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/CliText.h"

#include <cstdio>

#include "base/Cp1252.h"
#include "base/Utf8.h"

namespace orlisk::cli {

std::u16string FromUtf8(std::string_view utf8) {
  return Utf16FromUtf8(utf8);
}

std::string Utf8FromOrganizer(std::string_view organizerText) {
  return ToUtf8(DecodeCp1252(organizerText));
}

std::string FieldFromOrganizer(std::string_view organizerText) {
  std::u16string text = DecodeCp1252(organizerText);
  std::u16string escaped;
  escaped.reserve(text.size());
  for (const char16_t c : text) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
      escaped.append(hex, hex + 4);
    } else if (c == u'\\') {
      escaped += u"\\\\";
    } else {
      escaped.push_back(c);
    }
  }
  return ToUtf8(escaped);
}

std::string ForMessage(std::string_view text) {
  return ControlsEscaped(text);
}

namespace {

// Lower case of the letters Windows-1252 holds in both cases.
char16_t Folded(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
    return static_cast<char16_t>(c + 0x20);
  }
  switch (c) {
    case 0x160:  // Š
    case 0x152:  // Œ
    case 0x17D:  // Ž
      return static_cast<char16_t>(c + 1);
    case 0x178:  // Ÿ
      return 0xFF;
    default:
      return c;
  }
}

}  // namespace

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace orlisk::cli
