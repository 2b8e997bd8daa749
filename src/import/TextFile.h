// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The text of a text file for a memo, read in the encoding it is in:
//   - a UTF-8 byte-order mark, or bytes that are valid UTF-8 and hold at least one multi-byte
//     sequence: UTF-8 (the mark dropped; a bad sequence after a mark is U+FFFD);
//   - a UTF-16 byte-order mark, little- or big-endian: UTF-16 (the mark dropped);
//   - anything else: one byte one Windows-1252 character, so files written on Windows read as
//     they always have.
// Line ends stay as they are in the file. Paths are UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlisk {

// A file larger than this, or with more lines, is too large to hold: the composer's edit box
// takes about ten times a file's size and half a kilobyte a line (its counts of what changes
// included), so these bound what an import can take: a file at both limits (64 MiB in
// 1,048,576 lines) peaks at some 650 MB in the composer. The size decides before anything of
// the file is read.
inline constexpr std::size_t TextFileByteLimit = std::size_t{64} << 20;  // 64 MiB
inline constexpr std::size_t TextFileLineLimit = std::size_t{1} << 20;   // 1,048,576 lines

// nullopt when path is not a regular file, cannot be read to its end, or is too large to hold.
[[nodiscard]] std::optional<std::u16string> ReadTextFile(std::string_view path);

// The text of bytes by the rules above (no limit).
[[nodiscard]] std::u16string DecodeTextFile(std::string_view bytes);

}  // namespace orlisk
