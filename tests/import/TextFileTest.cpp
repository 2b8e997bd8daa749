// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The text reader on its own: which encoding bytes are read in, what it says when it guessed,
// and the lines the composer's limit looks at.

#include <gtest/gtest.h>

#include <string>

#include "import/TextFile.h"
#include "tests/import/DocFixtures.h"

namespace orlisk::test {
namespace {

using namespace std::string_literals;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
  std::string note;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.name;
}

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ReadsTheEncodingTheBytesAreIn) {
  const DecodeCase& c = GetParam();
  const DecodedText decoded = DecodeTextFile(c.bytes);
  EXPECT_EQ(decoded.text, c.text);
  EXPECT_EQ(decoded.note, c.note);
}

const std::u16string Greeting = u"Gr\u00FC\u00DFe \u20AC";
const std::string Le16 = "G\0r\0\xFC\0\xDF\0e\0 \0\xAC\x20"s;
const std::string Be16 = "\0G\0r\0\xFC\0\xDF\0e\0 \x20\xAC"s;
const std::string Le32 = "G\0\0\0r\0\0\0\xFC\0\0\0\xDF\0\0\0e\0\0\0 \0\0\0\xAC\x20\0\0"s;
const std::string Be32 = "\0\0\0G\0\0\0r\0\0\0\xFC\0\0\0\xDF\0\0\0e\0\0\0 \0\0\x20\xAC"s;

INSTANTIATE_TEST_SUITE_P(
    Encodings, Decode,
    testing::Values(
        DecodeCase{"utf16_le_without_a_mark", Le16, Greeting, ""},
        DecodeCase{"utf16_be_without_a_mark", Be16, Greeting, ""},
        DecodeCase{"utf16_le_with_its_mark", "\xFF\xFE" + Le16, Greeting, ""},
        DecodeCase{"utf16_be_with_its_mark", "\xFE\xFF" + Be16, Greeting, ""},
        DecodeCase{"utf32_le_with_its_mark", "\xFF\xFE\0\0"s + Le32, Greeting, ""},
        DecodeCase{"utf32_be_with_its_mark", "\0\0\xFE\xFF"s + Be32, Greeting, ""},
        // A character beyond the basic plane becomes its pair; no character, or a unit cut
        // short, is U+FFFD.
        DecodeCase{"utf32_beyond_the_basic_plane_and_no_character",
                   "\xFF\xFE\0\0\x00\xF6\x01\x00\x00\xD8\0\0\0\0\x11\0!\0"s,
                   u"\U0001F600\uFFFD\uFFFD\uFFFD", ""},
        // U+4E00 has a zero low byte, as a few characters of a Latin text may.
        DecodeCase{"utf16_le_with_a_zero_low_byte", "Z\0a\0h\0l\0 \0e\0i\0n\0s\0:\0 \0\0\x4E"s,
                   u"Zahl eins: \u4E00", ""},
        DecodeCase{"utf8_with_one_stray_byte",
                   "Gr\xC3\xBC\xC3\x9F"
                   "e \xE9 \xE2\x82\xAC",
                   u"Gr\u00C3\u00BC\u00C3\u0178e \u00E9 \u00E2\u201A\u00AC",
                   "Byte 0xE9 at offset 8 is not UTF-8; the rest of the file is."},
        DecodeCase{"utf8_cut_inside_its_last_character", "K\xC3\xB6ln \xE2\x82",
                   u"K\u00C3\u00B6ln \u00E2\u201A",
                   "Byte 0xE2 at offset 6 is not UTF-8; the rest of the file is."},
        DecodeCase{"utf8_with_two_stray_bytes", "K\xC3\xB6ln \xE9t\xE9 \xC3\xA4\xC3\xA4",
                   u"K\u00C3\u00B6ln \u00E9t\u00E9 \u00C3\u00A4\u00C3\u00A4",
                   "Byte 0xE9 at offset 6 and 1 more are not UTF-8; the rest of the file is."},
        DecodeCase{"pure_ascii", "Dear Sir,\r\n", u"Dear Sir,\r\n", ""},
        DecodeCase{"utf8", "K\xC3\xB6ln", u"K\u00F6ln", ""},
        DecodeCase{"windows_1252",
                   "Gr\xFC\xDF"
                   "e \x80",
                   Greeting, ""},
        // One pair of Windows-1252 letters that happens to be UTF-8 among more that are not.
        DecodeCase{"windows_1252_with_a_chance_sequence", "\xC3\xA9t\xE9 caf\xE9",
                   u"\u00C3\u00A9t\u00E9 caf\u00E9", ""},
        // NULs at both places are no UTF-16: bytes as they are.
        DecodeCase{"nuls_at_both_places", "a\0\0b"s, u"a\0\0b"s, ""},
        DecodeCase{"odd_length_is_no_utf16", "a\0b"s, u"a\0b"s, ""},
        DecodeCase{"empty", "", u"", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// A Word document read as a text file (".Doc") is binary: no byte order of UTF-16, no note.
TEST(Decode, BinaryFileStaysBytes) {
  const Bytes doc = FixtureBytes("three-paragraphs.doc");
  const DecodedText decoded =
      DecodeTextFile(std::string_view(reinterpret_cast<const char*>(doc.data()), doc.size()));
  EXPECT_EQ(decoded.text.size(), doc.size());
  EXPECT_EQ(decoded.note, "");
}

struct LineCase {
  const char* name;
  std::u16string text;
  std::size_t longest;
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class Longest : public testing::TestWithParam<LineCase> {};

TEST_P(Longest, CountsLinesAsTheEditBoxMakesThem) {
  EXPECT_EQ(LongestLine(GetParam().text), GetParam().longest);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Longest,
    testing::Values(LineCase{"empty", u"", 0}, LineCase{"one_line", u"abcd", 4},
                    LineCase{"crlf_is_one_end", u"ab\r\nabc\r\n", 3},
                    LineCase{"lone_cr_and_lf", u"abc\rabcde\nab", 5},
                    LineCase{"paragraph_separator", u"ab\u2029abc", 3},
                    // A line separator stays inside the edit box's block.
                    LineCase{"line_separator_does_not_end_it", u"ab\u2028abc", 6},
                    LineCase{"last_line_longest", u"a\nabcdef", 6}),
    [](const auto& row) { return std::string(row.param.name); });

// The limit counts characters: a surrogate pair is one, a lone surrogate one too.
TEST(CharacterCount, CountsCodePoints) {
  EXPECT_EQ(CharacterCount(u"a\U0001F600b"), 3u);
  EXPECT_EQ(CharacterCount(u"\xDC00\xD800"), 2u);
  EXPECT_EQ(CharacterCount(u""), 0u);
}

}  // namespace
}  // namespace orlisk::test
