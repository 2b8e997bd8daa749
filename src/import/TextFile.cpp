// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "import/TextFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Utf8.h"
#include "import/FileBytes.h"

namespace orlisk {
namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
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

std::u16string FromUtf32(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 4 + 1);
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    char32_t c = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + (bigEndian ? k : 3 - k)]);
      c = (c << 8) | b;
    }
    AppendUtf16(text, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? Replacement : c);
  }
  if (bytes.size() % 4 != 0) {
    AppendUtf16(text, Replacement);  // a last unit cut short
  }
  return text;
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Every surrogate in its pair.
bool PairedSurrogates(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return false;
    }
  }
  return true;
}

// UTF-16 without its mark, as Windows writes "Unicode" text: Latin letters have a zero high
// byte, so at least half the units have a NUL at the high byte's place of one byte order and
// under a tenth as many at the other (U+0100, U+4E00 and the like have a zero low byte). The
// text must also pair its surrogates. Bytes that are text in an 8-bit code page hold no NULs.
std::optional<std::u16string> FromUtf16WithoutMark(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) {
    return std::nullopt;
  }
  std::size_t nuls[2] = {0, 0};  // at even and at odd offsets
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    nuls[i % 2] += bytes[i] == '\0' ? 1U : 0U;
  }
  const std::size_t units = bytes.size() / 2;
  for (const bool bigEndian : {false, true}) {
    const std::size_t high = nuls[bigEndian ? 0 : 1];
    const std::size_t low = nuls[bigEndian ? 1 : 0];
    if (high * 2 >= units && low * 10 < high) {
      std::u16string text = FromUtf16(bytes, bigEndian);
      if (PairedSurrogates(text)) {
        return text;
      }
    }
  }
  return std::nullopt;
}

// Bytes that are not valid UTF-8 may still be UTF-8 with a few stray bytes (a Windows-1252
// letter pasted into a UTF-8 file, a file cut inside a character): then at least as many of
// its sequences are well-formed multi-byte ones as are bad, where text in Windows-1252 holds
// next to no well-formed ones.
// A bad lead byte and the continuation bytes after it count as one stray sequence.
// The note for such bytes, or empty.
std::string StrayBytesNote(std::string_view bytes) {
  std::size_t good = 0;
  std::size_t bad = 0;
  std::size_t first = 0;
  std::size_t length = 1;
  for (std::size_t i = 0; i < bytes.size(); i += length) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      length = 1;
      continue;
    }
    if (Utf8At(bytes, i, length)) {
      ++good;
      continue;
    }
    if (bad++ == 0) {
      first = i;
    }
    // The continuation bytes of a sequence cut short are part of the one stray sequence.
    while (length < 4 && i + length < bytes.size() &&
           IsContinuation(static_cast<unsigned char>(bytes[i + length]))) {
      ++length;
    }
  }
  if (bad == 0 || good < bad) {
    return {};
  }
  static constexpr char Hex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(bytes[first]);
  std::string note = "Byte 0x";
  note += Hex[byte >> 4];
  note += Hex[byte & 0x0F];
  note += " at offset " + std::to_string(first);
  note += bad == 1 ? std::string(" is not UTF-8")
                   : " and " + std::to_string(bad - 1) + " more are not UTF-8";
  return note + "; the rest of the file is.";
}

}  // namespace

DecodedText DecodeTextFile(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return {Utf16FromUtf8(bytes.substr(3)), {}};
  }
  if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4))) {
    return {FromUtf32(bytes.substr(4), false), {}};
  }
  if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return {FromUtf32(bytes.substr(4), true), {}};
  }
  if (bytes.starts_with("\xFF\xFE")) {
    return {FromUtf16(bytes.substr(2), false), {}};
  }
  if (bytes.starts_with("\xFE\xFF")) {
    return {FromUtf16(bytes.substr(2), true), {}};
  }
  if (std::optional<std::u16string> text = FromUtf16WithoutMark(bytes)) {
    return {std::move(*text), {}};
  }
  // Valid UTF-8 (with at least one multi-byte sequence: pure ASCII reads the same either way).
  std::u16string text;
  if (DecodeUtf8(bytes, text)) {
    return {std::move(text), {}};
  }
  text.clear();
  text.shrink_to_fit();
  return {DecodeCp1252(bytes), StrayBytesNote(bytes)};
}

Result<DecodedText> ReadTextFile(std::string_view path) {
  // The size decides before anything is read; a file that grows past it meanwhile is caught
  // by the length read.
  struct stat st {};
  if (stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return Failure{ErrorKind::Unreadable, {}};
  }
  const Failure tooLong{ErrorKind::NotStorable, std::string(TextFileTooLongReason)};
  if (static_cast<unsigned long long>(st.st_size) > TextFileByteLimit) {
    return tooLong;
  }
  try {
    const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
    if (!bytes) {
      return Failure{ErrorKind::Unreadable, {}};
    }
    if (bytes->size() > TextFileByteLimit) {
      return tooLong;
    }
    DecodedText decoded = DecodeTextFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (CharacterCount(decoded.text) > TextFileCharacterLimit) {
      return tooLong;
    }
    return decoded;
  } catch (const std::bad_alloc&) {
    return Failure{ErrorKind::Unreadable, {}};
  }
}

std::size_t CharacterCount(std::u16string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1]))) {
      ++count;
    }
  }
  return count;
}

std::size_t LongestLine(std::u16string_view text) {
  std::size_t longest = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\n' || c == u'\r' || c == u'\u2029') {
      longest = std::max(longest, i - start);
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
        ++i;
      }
      start = i + 1;
    }
  }
  return std::max(longest, text.size() - start);
}

}  // namespace orlisk
