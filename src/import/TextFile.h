// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The text of a text file for a memo, read in the encoding it is in:
//   - a UTF-8 byte-order mark, or bytes that are valid UTF-8 and hold at least one multi-byte
//     sequence: UTF-8 (the mark dropped; a bad sequence after a mark is U+FFFD);
//   - a UTF-32 byte-order mark, little- or big-endian: UTF-32 (the mark dropped; a unit that
//     is no character, or a last unit cut short, is U+FFFD). FF FE 00 00 is UTF-32, not UTF-16
//     beginning with a NUL;
//   - a UTF-16 byte-order mark, little- or big-endian: UTF-16 (the mark dropped);
//   - no mark, an even number of bytes, and NULs in at least half the high bytes of one byte
//     order and hardly any in the other, as Latin text in UTF-16 has: UTF-16 in that order
//     (Windows' "Unicode" files without their mark);
//   - anything else: one byte one Windows-1252 character, so files written on Windows read as
//     they always have. When those bytes are UTF-8 but for a few stray bytes, the reading says
//     so (DecodedText::note), as the user then sees the UTF-8 letters as pairs of others.
// Line ends stay as they are in the file. Paths are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "link/Records.h"

namespace orlisk {

// The organizer holds at most 256 memos of 3584 characters: a text file longer than that could
// never be sent, and the composer keeps only what it can lay out at once (this many memos of
// short lines take some 40 ms). A file's characters are counted as code points: every one
// becomes at least one organizer byte but the invisible ones.
inline constexpr std::size_t TextFileCharacterLimit =
    tag_entry::TableCapacity * static_cast<std::size_t>(MemoPartLength);  // 917,504
// No encoding read here takes more than four bytes a character, so a larger file holds too
// many characters; its size decides before anything of it is read.
inline constexpr std::size_t TextFileByteLimit = 4 * TextFileCharacterLimit;
// Why a file over either limit is refused.
inline constexpr const char* TextFileTooLongReason =
    "The file is too long: the organizer holds at most 256 memos of 3584 characters.";

struct DecodedText {
  std::u16string text;
  // Empty, or a sentence on what the reading had to guess: "Byte 0xE9 at offset 14 is not
  // UTF-8; the rest of the file is." when it read UTF-8 with stray bytes as Windows-1252.
  std::string note;
};

// The file's text. A failure with an empty reason: the path is no regular file or cannot be
// read to its end (the caller knows the file system's words for it); with a reason: the file
// is refused as too long to hold (TextFileTooLongReason).
[[nodiscard]] Result<DecodedText> ReadTextFile(std::string_view path);

// The text of bytes by the rules above (no limit).
[[nodiscard]] DecodedText DecodeTextFile(std::string_view bytes);

// The characters of text as the limit counts them: code points, a surrogate pair one.
[[nodiscard]] std::size_t CharacterCount(std::u16string_view text);

// The length of the longest line of text in UTF-16 units: lines end, as the composer's edit box
// makes them, at CR LF, a lone CR, a lone LF and U+2029.
[[nodiscard]] std::size_t LongestLine(std::u16string_view text);

}  // namespace orlisk
