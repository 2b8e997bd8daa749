// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "base/Utf8.h"

#include <cstdio>

namespace orlisk {
namespace {

// Converts text between UTF-8 and UTF-16 one code point at a time, and makes text fit to show on a
// terminal. In each conversion one step reads a code point and another appends it. Malformed input
// does not end a conversion: U+FFFD stands in for it and reading goes on. ControlsEscaped judges
// sequences through the same decoder, but copies the original bytes of those it keeps.
constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The lead byte takes the bits above the low six: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, so C3
    // A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
      // The extra step of i keeps the low half from being read again.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::optional<char32_t> Utf8At(std::string_view bytes, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  length = 1;
  if (lead < 0x80) {
    return lead;
  }
  std::size_t need = 0;
  char32_t c = 0;
  // The smallest code point that needs this many bytes. It catches overlong forms: C0 AF decodes
  // to 0x2F, below 0x80, and is refused.
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    need = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - i <= need) {
    return std::nullopt;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if (!IsContinuation(b)) {
      return std::nullopt;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return std::nullopt;
  }
  // Set only on success. After a failure the length is still 1, so a caller looks afresh at the
  // byte after the bad lead.
  length = need + 1;
  return c;
}

void AppendUtf16(std::u16string& text, char32_t c) {
  if (c < 0x10000) {
    text.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string text;
  text.reserve(utf8.size());
  std::size_t length = 1;
  for (std::size_t i = 0; i < utf8.size(); i += length) {
    const std::optional<char32_t> c = Utf8At(utf8, i, length);
    AppendUtf16(text, c ? *c : Replacement);
  }
  return text;
}

std::string ControlsEscaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto escape = [&shown](std::string_view bytes) {
    for (const char c : bytes) {
      char hex[8];
      // The cast keeps a byte from 0x80 up from being sign-extended into more than two hex digits.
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
    // Near the end substr gives fewer bytes than asked, which the size check below turns into a
    // refusal.
    const std::string_view sequence = text.substr(i, length);
    const std::u16string decoded = Utf16FromUtf8(sequence);
    // A real U+FFFD in the text decodes to the same character as a malformed sequence, so its
    // bytes tell the two apart. C2 9B is well formed but a C1 control, and comes out as \xC2\x9B.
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

}  // namespace orlisk
