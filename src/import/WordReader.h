// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The main text of a Word 97-2003 binary document (.doc), as Word's object model gives the
// whole document's range: the main story only (no headers, footers, notes, comments or text
// boxes), field results without their codes, paragraph marks as CR (13), line breaks 11, page
// and section breaks 12, and every table cell and row end as CR followed by 7. Other characters
// (note and comment references 2 and 5, object anchors 1 and 8) stand as stored.
//
// Results: the text, or one of a small set of failures with the sentence that explains it.
// The file is hostile input: nothing is read outside it, nothing loops without bound, and the
// text is never longer than twice the file (a character is stored in at least one byte; a cell
// end gains a CR). What it holds at once stays within MostHeldForFile: no stream, table or
// chain it reads can be larger than the file, whatever sizes the file declares.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orlisk {

enum class WordFailure {
  None,
  NotWord97,   // not a compound file, no Word document in it, or Word 6/95 and older
  Encrypted,   // password-protected or obfuscated: the text cannot be had without the key
  Damaged,     // truncated, or a table or size that does not fit the file
  Unreadable,  // the file could not be read at all
};

// The sentence shown to the user for a failure; empty for None.
[[nodiscard]] std::string_view WordFailureReason(WordFailure failure);

struct WordText {
  WordFailure failure = WordFailure::None;
  std::u16string text;  // UTF-16, as Word's object model hands text out
};

[[nodiscard]] WordText ReadWordMainText(std::span<const uint8_t> file);

// The most memory the reading of a file of the given size holds at once, beyond the file itself:
// a few streams and tables of at most the file's size each, and the text, whose growth to twice
// the file's characters briefly holds both its old and new buffers.
[[nodiscard]] constexpr std::size_t MostHeldForFile(std::size_t fileSize) {
  return 16 * fileSize + 64 * 1024;
}

// The stored main story turned into what the range reports: field codes and the field marks
// (begin 0x13, separator 0x14, end 0x15, nested to any depth) left out, results kept, and a CR
// put before each cell or row end (7). A field without a separator shows nothing; a stray
// separator or end is dropped.
[[nodiscard]] std::u16string RangeText(std::u16string_view stored);

}  // namespace orlisk
