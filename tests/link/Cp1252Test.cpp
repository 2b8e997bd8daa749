// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include "base/Cp1252.h"

namespace orlisk {
namespace {

// Checks the Windows-1252 codec in both directions, with a table of UTF-16 texts and the bytes
// they must encode to, and a round trip through all 256 byte values.
struct CodecRow {
  const char* name;
  std::u16string text;
  std::string bytes;
};
void PrintTo(const CodecRow& row, std::ostream* out) {
  *out << row.name;
}

class Cp1252Encode : public testing::TestWithParam<CodecRow> {};

TEST_P(Cp1252Encode, GivesOneBytePerCharacter) {
  const CodecRow& row = GetParam();
  EXPECT_EQ(EncodeCp1252(row.text), row.bytes);
  // The length must count as the encoder does: "a", a surrogate pair and "b" are four UTF-16 units
  // but three bytes.
  EXPECT_EQ(Cp1252Length(row.text), row.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Cp1252Encode,
    testing::Values(CodecRow{"ascii", u"Trip 1", "Trip 1"},
                    CodecRow{"latin1_letters", u"\u00FC\u00E9\u00FF", "\xFC\xE9\xFF"},
                    CodecRow{"euro_and_quotes", u"\u20AC\u201C\u201D", "\x80\x93\x94"},
                    CodecRow{"unassigned_c1_kept", u"\u0081\u009D", "\x81\x9D"},
                    CodecRow{"assigned_c1_has_no_code", u"\u0080", "?"},
                    CodecRow{"cjk_has_no_code", u"\u4E2D", "?"},
                    CodecRow{"surrogate_pair_is_one_character", u"a\U0001F600b", "a?b"},
                    CodecRow{"lone_surrogate", std::u16string(1, char16_t{0xD800}), "?"}),
    [](const testing::TestParamInfo<CodecRow>& row) { return row.param.name; });

TEST(Cp1252Decode, RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
  }
  // Holds only if no two bytes decode to the same text, so unassigned bytes cannot share one
  // replacement character.
  EXPECT_EQ(EncodeCp1252(DecodeCp1252(all)), all);
  // Pins two bytes to their characters, since two tables wrong in the same way would still
  // round-trip.
  EXPECT_EQ(DecodeCp1252("\x80\x9F"), u"\u20AC\u0178");
}

}  // namespace
}  // namespace orlisk
