// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace orlisk {
namespace {

// Checks both directions of the conversion between UTF-16 and UTF-8, each with a table of rows and
// one parameterized test that converts a row's input and compares the whole result. The encoding
// rows sit on either side of each change in encoded length; the decoding rows are mostly malformed
// bytes. In both directions bad input becomes U+FFFD and the text around it is kept.
struct Utf8Row {
  const char* name;
  std::u16string text;
  std::string utf8;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace; a
// failing row is then shown by its name.
void PrintTo(const Utf8Row& row, std::ostream* out) {
  *out << row.name;
}

class Utf8Test : public testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8Test, EncodesAtEveryLengthBoundary) {
  EXPECT_EQ(ToUtf8(GetParam().text), GetParam().utf8);
}

// U+007F still fits one byte, U+0080 needs two (C2 80). A lone surrogate becomes EF BF BD. Its
// expected literal is split before "a" because a hex escape would otherwise take that letter as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8Test,
    testing::Values(Utf8Row{"last_one_byte", u"\u007F", "\x7F"},
                    Utf8Row{"first_two_bytes", u"\u0080", "\xC2\x80"},
                    Utf8Row{"last_two_bytes", u"\u07FF", "\xDF\xBF"},
                    Utf8Row{"first_three_bytes", u"\u0800", "\xE0\xA0\x80"},
                    Utf8Row{"euro_sign", u"\u20AC", "\xE2\x82\xAC"},
                    Utf8Row{"last_three_bytes", u"\uFFFF", "\xEF\xBF\xBF"},
                    Utf8Row{"first_four_bytes", u"\U00010000", "\xF0\x90\x80\x80"},
                    Utf8Row{"last_code_point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
                    Utf8Row{"lone_high_surrogate", std::u16string(1, char16_t{0xD800}) + u"a",
                            "\xEF\xBF\xBD"
                            "a"},
                    Utf8Row{"lone_low_surrogate", std::u16string(1, char16_t{0xDC00}),
                            "\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<Utf8Row>& row) { return std::string(row.param.name); });

struct Utf16Row {
  const char* name;
  std::string utf8;
  std::u16string text;
};

void PrintTo(const Utf16Row& row, std::ostream* out) {
  *out << row.name;
}

class Utf16FromUtf8Test : public testing::TestWithParam<Utf16Row> {};

TEST_P(Utf16FromUtf8Test, DecodesWellFormedTextAndReplacesEachBadByte) {
  EXPECT_EQ(Utf16FromUtf8(GetParam().utf8), GetParam().text);
}

// Replacement is counted per byte, not per sequence: E2 82 at the end gives two U+FFFD, and F4 90
// 80 80, which would be 0x110000, gives four. After C3 the "(" is no continuation byte, so it is
// decoded on its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf16FromUtf8Test,
    testing::Values(Utf16Row{"ascii", "memo", u"memo"},
                    Utf16Row{"two_bytes", "caf\xC3\xA9", u"caf\u00E9"},
                    Utf16Row{"three_bytes", "\xE2\x82\xAC", u"\u20AC"},
                    Utf16Row{"four_bytes_as_a_pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    Utf16Row{"overlong_two", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    Utf16Row{"overlong_three", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                    Utf16Row{"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    Utf16Row{"beyond_10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf16Row{"cut_short_at_the_end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
                    Utf16Row{"lead_without_continuation", "\xC3(", u"\uFFFD("},
                    Utf16Row{"lone_continuation", "\x80", u"\uFFFD"}),
    [](const testing::TestParamInfo<Utf16Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orlisk
