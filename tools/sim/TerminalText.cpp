// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/TerminalText.h"

#include <cstdio>

#include "base/Cp1252.h"
#include "base/Utf8.h"

namespace orlisk::sim {

namespace {

// Converts text between the organizer's Windows-1252 bytes and UTF-8. Both outward functions run
// this one loop and differ only in whether control characters and backslashes are escaped; the
// inward one decodes UTF-8 by hand into UTF-16 units and leaves the last step to EncodeCp1252.
std::string AsUtf8(std::string_view organizerText, bool escape) {
  std::string out;
  out.reserve(organizerText.size());
  // Windows-1252 lies inside the Basic Multilingual Plane: no surrogates.
  for (char16_t c : DecodeCp1252(organizerText)) {
    if (escape && (c < 0x20 || (c >= 0x7F && c <= 0x9F))) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    } else if (escape && c == '\\') {
      // Doubled, so that a backslash typed in a title cannot be taken for the start of an escape.
      out += "\\\\";
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace

std::string ToTerminal(std::string_view organizerText) {
  return AsUtf8(organizerText, true);
}

std::string ToUtf8Text(std::string_view organizerText) {
  return AsUtf8(organizerText, false);
}

std::string FromTerminal(std::string_view utf8) {
  std::u16string text;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    bool good = length > 0 && i + length <= utf8.size();
    // The mask strips the length bits from the lead byte: for E2 82 AC it is 0x0F, so code goes
    // 0x2, 0x82, 0x20AC.
    uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; good && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      good = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    // Anything outside the BMP has no Windows-1252 code anyway.
    text.push_back(good && code < 0x10000 ? static_cast<char16_t>(code) : u'?');
    // A bad sequence gives up one byte only, so what follows is read afresh: C3 41 becomes "?A".
    i += good ? length : 1;
  }
  return EncodeCp1252(text);
}

}  // namespace orlisk::sim
