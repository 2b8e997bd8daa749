// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "fuzz/OrganizerTextInvariants.h"

#include "base/Cp1252.h"
#include "link/OrganizerText.h"

namespace orlisk {

std::string CheckOrganizerText(std::u16string_view text) {
  const OrganizerText encoded = EncodeOrganizerText(text);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++characters) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    }
  }
  for (const char b : encoded.bytes) {
    const auto code = static_cast<unsigned char>(b);
    if (code < 0x20 && b != '\t' && b != '\n' && b != '\r') {
      return "a control byte other than tab, LF and CR";
    }
    const bool unassigned =
        code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
    if (unassigned && text.find(static_cast<char16_t>(code)) == std::u16string_view::npos) {
      return "an unassigned code that the text did not hold";
    }
  }
  if (encoded.bytes.size() > MaxBytesPerCharacter * characters) {
    return "longer than the bound";
  }
  if (encoded.changes.count > characters || encoded.changes.first.size() > ShownChanges) {
    return "more changes than characters";
  }
  if (encoded.changes.count == 0) {
    std::u16string lines;
    for (const char16_t c : text) {
      if (c == 0x2028 || c == 0x2029) {
        lines += u"\r\n";
      } else {
        lines += c;
      }
    }
    if (encoded.bytes != EncodeCp1252(lines)) {
      return "a text with nothing to change is not its Windows-1252 bytes";
    }
  }
  const OrganizerTextSummary summary = SummarizeOrganizerText(text);
  if (summary.length != encoded.bytes.size() || summary.changes.count != encoded.changes.count ||
      summary.changes.first != encoded.changes.first) {
    return "the summary disagrees with the bytes";
  }
  if (EncodeOrganizerText(text).bytes != encoded.bytes) {
    return "encoding again gives other bytes";
  }
  return {};
}

}  // namespace orlisk
