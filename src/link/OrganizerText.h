// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Organizer text from the program's text. The organizer stores Windows-1252, one byte a
// character. A character that Windows-1252 holds goes as its byte, untouched; any other is
// replaced, before anything is sent, by its closest Latin form through ICU's transliterators
// ("Москва" -> "Moskva", "→" -> "->", "Ł" -> "L"); invisible characters (zero-width space,
// joiners, soft hyphen, byte-order mark: Unicode's default-ignorable characters) are dropped;
// what has no Latin form becomes '?'. The C0 controls other than tab, LF and CR become '?' as
// well (DEL keeps its code). The line and paragraph separators (U+2028, U+2029) are line breaks:
// each becomes CR LF, and is no change. Every way of sending text goes through
// EncodeOrganizerText (MemoUpload's SendMemo of text); reading memos back stays with
// DecodeCp1252, exact.
//
// Output bytes are Windows-1252 codes; of the five codes Windows leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) a byte comes only from the C1 control of the same value in the text, which
// is what DecodeCp1252 makes of it, so a file read one byte a character goes back unchanged
// (its C0 controls apart).
// The bytes are never more than MaxBytesPerCharacter per character of the text.
//
// Thread-safe; the transliterator is made once, on first use, and reused.

#include <cstddef>
#include <string>
#include <string_view>

namespace orlisk {

// The longest Latin form of one character (U+FDFA, an Arabic phrase in one code point, takes 18);
// a run of characters whose form would be longer per character goes as '?' each.
inline constexpr std::size_t MaxBytesPerCharacter = 18;
// How many of the replaced characters a summary lists.
inline constexpr std::size_t ShownChanges = 3;

// The characters of a text that do not reach the organizer as they are.
struct TextChanges {
  std::size_t count = 0;  // a surrogate pair is one character, a lone surrogate one too
  std::u32string first;   // the first ShownChanges distinct ones, in the order of the text
};

struct OrganizerText {
  std::string bytes;
  TextChanges changes;
};

// What the organizer gets for text: its bytes, and what was replaced or dropped.
[[nodiscard]] OrganizerText EncodeOrganizerText(std::u16string_view text);

// The length of EncodeOrganizerText(text).bytes and its changes, without keeping the bytes (the
// composer's warnings on every keystroke).
struct OrganizerTextSummary {
  std::size_t length = 0;
  TextChanges changes;
};
[[nodiscard]] OrganizerTextSummary SummarizeOrganizerText(std::u16string_view text);

// Both texts' changes, as one list: title first, then body.
[[nodiscard]] TextChanges CombinedChanges(const TextChanges& first, const TextChanges& second);

// What the organizer gets for one character on its own: EncodeOrganizerText of it, so its Latin
// form, "?" where it has none, empty for an invisible one. Inside a text a character may come
// out otherwise (the transliterators look at its neighbours: "Щука" is "Shchuka", "ЩУКА"
// "SHCHUKA"); this is the form a list of changes shows beside it.
[[nodiscard]] std::string OrganizerFormOf(char32_t c);

// "3 characters were changed", "1 character was changed": how every sender words the count of
// characters a send replaced or dropped.
[[nodiscard]] std::string ChangedCharactersText(std::size_t changed);

}  // namespace orlisk
