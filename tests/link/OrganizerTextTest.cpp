// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/OrganizerTextInvariants.h"
#include "link/OrganizerText.h"

namespace orlisk {
namespace {

using namespace std::string_literals;

// Rows of UTF-16 text, each with the bytes and the number of changed characters expected for it,
// go through EncodeOrganizerText, and SummarizeOrganizerText has to reach the same length and
// count. CheckOrganizerText then looks at the same text and answers with an empty string when it
// finds nothing wrong. The later tests cover how changed characters are listed, merged, shown
// singly and counted in words. The last one feeds the fuzz target's seed files to the same check.
struct TextRow {
  const char* name;
  std::u16string text;
  std::string bytes;
  std::size_t changed;
};
// GoogleTest finds this overload by the type of its argument and prints the row's name when a test
// fails, instead of a dump of the struct's bytes.
void PrintTo(const TextRow& row, std::ostream* out) {
  *out << row.name;
}

class OrganizerTextEncode : public testing::TestWithParam<TextRow> {};

// The summary is held to the size of the expected bytes, not to encoded.bytes, so an error shared
// by the encoder and the summary still shows.
TEST_P(OrganizerTextEncode, GivesTheOrganizerTheseBytes) {
  const TextRow& row = GetParam();
  const OrganizerText encoded = EncodeOrganizerText(row.text);
  EXPECT_EQ(encoded.bytes, row.bytes);
  EXPECT_EQ(encoded.changes.count, row.changed);
  const OrganizerTextSummary summary = SummarizeOrganizerText(row.text);
  EXPECT_EQ(summary.length, row.bytes.size());
  EXPECT_EQ(summary.changes.count, row.changed);
  EXPECT_EQ(CheckOrganizerText(row.text), "");
}

const std::u16string HighAlone(1, char16_t{0xD83D});
const std::u16string LowAlone(1, char16_t{0xDE00});

// The last field counts characters of the source, not bytes produced: U+0429 alone becomes "Shch"
// yet adds one, so "Shchuka" counts 4. An emoji is two UTF-16 units but also counts once. Some
// byte strings are split in two because a hex escape takes every hex digit after it: "\xDF"
// followed directly by 'e' would be read as one number. The control row needs its s suffix, as a
// plain literal would end at the embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Rows, OrganizerTextEncode,
    testing::Values(
        TextRow{"ascii_as_it_is", u"Trip 1\r\n", "Trip 1\r\n", 0},
        TextRow{"windows_1252_untouched",
                u"Gr\u00FC\u00DFe \u2026 \u20AC \u00F3\u00E9 \u201Cq\u201D",
                "Gr\xFC\xDF"
                "e \x85 \x80 \xF3\xE9 \x93q\x94",
                0},
        TextRow{"cyrillic", u"\u041C\u043E\u0441\u043A\u0432\u0430", "Moskva", 6},
        TextRow{"cyrillic_lengthens", u"\u0429\u0443\u043A\u0430", "Shchuka", 4},
        TextRow{"cyrillic_keeps_windows_1252_letters", u"\u0451\u043B\u043A\u0430", "y\xEBlka", 4},
        TextRow{"greek", u"\u0391\u03B8\u03AE\u03BD\u03B1", "Athena", 5},
        TextRow{"polish_letter_without_code", u"\u0141\u00F3d\u017A",
                "L\xF3"
                "dz",
                2},
        TextRow{"minus_and_arrow", u"Men\u00FC \u2212 Preise \u2192 heute",
                "Men\xFC - Preise -> heute", 2},
        TextRow{"invisible_dropped", u"a\u200Bb\u200Dc\u200Cd\u00ADe\uFEFFf", "abcdef", 5},
        TextRow{"emoji_has_no_latin_form", u"ok \U0001F600!", "ok ?!", 1},
        TextRow{"han", u"\u5317\u4EAC", "bei jing", 2},
        TextRow{"han_read_by_its_neighbour", u"\u91CD\u5E86", "ch\xF3ng q\xECng", 2},
        TextRow{"han_read_alone", u"\u91CD", "zh\xF2ng", 1},
        TextRow{"han_compatibility_form", u"\uF900", "qi", 1},
        TextRow{"han_beside_cyrillic", u"\u4E2D\u0436", "zhongzh", 2},
        TextRow{"cyrillic_word_initial", u"\u0415\u043B\u044C", "Yel'", 3},
        TextRow{"greek_final_sigma", u"\u03C3\u03BF\u03C6\u03CC\u03C2", "soph\xF3s", 5},
        TextRow{"japanese_kana", u"\u3053\u3093\u306B\u3061\u306F \u30AB\u30BF\u30AB\u30CA",
                "kon'nichiha katakana", 9},
        TextRow{"mark_composes_with_its_letter", u"e\u0301t\u00E9", "\xE9t\xE9", 1},
        TextRow{"high_surrogate_at_the_end", u"x" + HighAlone, "x?", 1},
        TextRow{"low_surrogate_at_the_start", LowAlone + u"y", "?y", 1},
        TextRow{"pair_in_reverse_order", LowAlone + HighAlone, "??", 2},
        TextRow{"unassigned_codes_round_trip", u"\u0081\u008D\u008F\u0090\u009D",
                "\x81\x8D\x8F\x90\x9D", 0},
        TextRow{"assigned_c1_control_has_no_code", u"\u0080", "?", 1},
        // A NUL would end the organizer's text; C0 controls go as '?', tab and line ends stay.
        TextRow{"c0_controls_become_question_marks", u"a\0b\u0001c\u001Bd\u000Ce\u001F"s,
                "a?b?c?d?e?", 5},
        TextRow{"tab_line_ends_and_del_stay", u"a\tb\r\nc\rd\ne\u007F", "a\tb\r\nc\rd\ne\x7F", 0},
        TextRow{"control_beside_a_transliteration", u"\u2192\u0007\u2192", "->?->", 3},
        // Line and paragraph separators are line breaks, as the composer's Shift+Enter gives.
        TextRow{"separators_are_line_breaks", u"a\u2028b\u2029c", "a\r\nb\r\nc", 0},
        TextRow{"separator_beside_a_transliteration", u"\u041C\u2028\u2192", "M\r\n->", 2}),
    [](const testing::TestParamInfo<TextRow>& row) { return row.param.name; });

// The count takes in every occurrence, the list only distinct characters in order of appearance,
// and it stops at three. Here the arrow comes twice, then the tick, the emoji and the minus: the
// count is 5, and the minus is the fourth distinct character, so it is left out.
TEST(OrganizerTextChanges, ListsTheFirstFewDistinctCharacters) {
  const TextChanges changes =
      EncodeOrganizerText(u"\u2192 a \u2192 \u2713 \U0001F600 \u2212").changes;
  EXPECT_EQ(changes.count, 5u);
  EXPECT_EQ(changes.first, U"\u2192\u2713\U0001F600");
  // A NUL can itself be a listed character, so the list has to be compared with its length; the
  // unchanged 'x' between the two controls does not appear.
  EXPECT_EQ(EncodeOrganizerText(u"\0x\u0001"s).changes.first, U"\0\u0001"s);
  // Merging adds the counts, 1 + 5 = 6, but lists the arrow once although both sides have it.
  const TextChanges both = CombinedChanges(EncodeOrganizerText(u"\u2192").changes, changes);
  EXPECT_EQ(both.count, 6u);
  EXPECT_EQ(both.first, U"\u2192\u2713\U0001F600");
}

// What a list of changes shows beside each character: its form on its own.
TEST(OrganizerTextChanges, EachCharacterHasItsFormOnItsOwn) {
  EXPECT_EQ(OrganizerFormOf(U'\u03B8'), "th");
  EXPECT_EQ(OrganizerFormOf(U'\u2192'), "->");
  EXPECT_EQ(OrganizerFormOf(U'\U0001F600'), "?");     // a pair in the text, no Latin form
  EXPECT_EQ(OrganizerFormOf(U'\u200B'), "");          // dropped
  EXPECT_EQ(OrganizerFormOf(char32_t{0xD800}), "?");  // a lone surrogate
  EXPECT_EQ(OrganizerFormOf(U'\u0001'), "?");
}

TEST(OrganizerTextChanges, CountIsWordedForOneAndMany) {
  EXPECT_EQ(ChangedCharactersText(1), "1 character was changed");
  EXPECT_EQ(ChangedCharactersText(12), "12 characters were changed");
}

// The fuzz target's seeds, as it reads them (two bytes a unit, low first).
TEST(OrganizerTextSeeds, KeepTheFuzzInvariants) {
  // Counted so that an empty seed directory fails the test instead of passing with nothing
  // checked.
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ORLISK_ORGANIZER_TEXT_SEEDS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::u16string text;
    // The bound i + 1 drops an odd last byte, which has no partner to make a unit with.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // The casts to unsigned char matter where char is signed: the bytes 0x92 0x21 give 0x2192,
      // but a sign-extended 0x92 would set all the high bits and yield 0xFF92.
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    EXPECT_EQ(CheckOrganizerText(text), "") << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0u);
}

}  // namespace
}  // namespace orlisk
