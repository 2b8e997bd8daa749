// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "import/TextFile.h"

#include <sys/stat.h>

#include <new>
#include <string>

#include "base/Cp1252.h"
#include "import/FileBytes.h"

namespace orlisk {
namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The code point of the UTF-8 sequence at bytes[i] and its length, or nullopt (length 1) when
// the sequence is not well formed: overlong, a surrogate, beyond U+10FFFF, or cut short.
std::optional<char32_t> Utf8At(std::string_view bytes, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  length = 1;
  if (lead < 0x80) {
    return lead;
  }
  std::size_t need = 0;
  char32_t c = 0;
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
  length = need + 1;
  return c;
}

void Append(std::u16string& text, char32_t c) {
  if (c < 0x10000) {
    text.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Strict UTF-8 into text; false at the first sequence that is not well formed. One pass, and
// runs of ASCII go straight through: this is the common file on this platform.
bool DecodeUtf8(std::string_view bytes, std::u16string& text) {
  text.resize(bytes.size());  // never more units than bytes
  char16_t* out = text.data();
  std::size_t length = 1;
  for (std::size_t i = 0; i < bytes.size(); i += length) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      *out++ = b;
      length = 1;
      continue;
    }
    const std::optional<char32_t> c = Utf8At(bytes, i, length);
    if (!c) {
      return false;
    }
    if (*c < 0x10000) {
      *out++ = static_cast<char16_t>(*c);
    } else {
      *out++ = static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return true;
}

// After a byte-order mark: UTF-8, a bad sequence as U+FFFD.
std::u16string FromUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  std::size_t length = 1;
  for (std::size_t i = 0; i < bytes.size(); i += length) {
    const std::optional<char32_t> c = Utf8At(bytes, i, length);
    Append(text, c ? *c : Replacement);
  }
  return text;
}

std::u16string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(
        static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  if (bytes.size() % 2 != 0) {
    text.push_back(static_cast<char16_t>(Replacement));  // a last byte without its partner
  }
  return text;
}

// Lines as the edit box makes them: CR LF, a lone CR, a lone LF and U+2029 each end one.
std::size_t Lines(std::u16string_view text) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\n' || c == u'\u2029' ||
        (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) {
      ++lines;
    }
  }
  return lines;
}

}  // namespace

std::u16string DecodeTextFile(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return FromUtf8(bytes.substr(3));
  }
  if (bytes.starts_with("\xFF\xFE")) {
    return FromUtf16(bytes.substr(2), false);
  }
  if (bytes.starts_with("\xFE\xFF")) {
    return FromUtf16(bytes.substr(2), true);
  }
  // Valid UTF-8 (with at least one multi-byte sequence: pure ASCII reads the same either way).
  std::u16string text;
  if (DecodeUtf8(bytes, text)) {
    return text;
  }
  text.clear();
  text.shrink_to_fit();
  return DecodeCp1252(bytes);
}

std::optional<std::u16string> ReadTextFile(std::string_view path) {
  // The size decides before anything is read; a file that grows past it meanwhile is caught
  // by the length read.
  struct stat st {};
  if (stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<unsigned long long>(st.st_size) > TextFileByteLimit) {
    return std::nullopt;
  }
  try {
    const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
    if (!bytes || bytes->size() > TextFileByteLimit) {
      return std::nullopt;
    }
    std::u16string text = DecodeTextFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (Lines(text) > TextFileLineLimit) {
      return std::nullopt;
    }
    return text;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace orlisk
