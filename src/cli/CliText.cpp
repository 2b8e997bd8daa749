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
  std::string shown;
  shown.reserve(text.size());
  const auto escape = [&shown](std::string_view bytes) {
    for (const char c : bytes) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      shown += hex;
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7F) {
        escape(text.substr(i, 1));
      } else {
        shown += text[i];
      }
      ++i;
      continue;
    }
    // One character at a time: a sequence is kept only when it is well formed and no C1
    // control (U+0080 to U+009F, which some terminals obey as ESC sequences).
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string_view sequence = text.substr(i, length);
    const std::u16string decoded = FromUtf8(sequence);
    const bool good =
        sequence.size() == length && lead >= 0xC2 && lead <= 0xF4 &&
        (decoded.find(u'\uFFFD') == std::u16string::npos || sequence == "\xEF\xBF\xBD") &&
        !(decoded.size() == 1 && decoded[0] <= 0x9F);
    if (good) {
      shown += sequence;
      i += length;
    } else {
      escape(text.substr(i, 1));
      ++i;
    }
  }
  return shown;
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
