// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include "link/Records.h"
#include "link/StrNumber.h"
#include "link/ViveZir.h"
#include "support/LinkRig.h"

namespace orlisk {
namespace {

// Checks the small encodings that the link builds on: low-byte-first fields inside a record,
// category names found by a code, and numbers kept as text. The field and number tests call plain
// functions, while the category tests need the rig. Those fill the slots first, then begin a
// session and load the table, because names are looked up in what was loaded.
struct Le16Row {
  const char* name;
  int16_t value;
  uint8_t low;
  uint8_t high;
};
void PrintTo(const Le16Row& row, std::ostream* out) {
  *out << row.name;
}

class Le16 : public testing::TestWithParam<Le16Row> {};

TEST_P(Le16, PutsLowByteFirstAndReadsItBack) {
  const Le16Row& row = GetParam();
  // Filled with 0xAA so that a byte left unwritten shows up, even in the row that stores zero.
  std::array<uint8_t, 2> field = {0xAA, 0xAA};
  PutLE16(field, 0, row.value);
  EXPECT_EQ(field[0], row.low);
  EXPECT_EQ(field[1], row.high);
  EXPECT_EQ(GetLE16(field, 0), row.value);
}

// Worked example: 3584 is 0x0E00, so 00 is stored first and 0E second. 255 and 256 sit on either
// side of the carry into the high byte.
INSTANTIATE_TEST_SUITE_P(Rows, Le16,
                         testing::Values(Le16Row{"zero", 0, 0x00, 0x00},
                                         Le16Row{"body_field_size_3584", 3584, 0x00, 0x0E},
                                         Le16Row{"one_byte_max_255", 255, 0xFF, 0x00},
                                         Le16Row{"carry_256", 256, 0x00, 0x01},
                                         Le16Row{"largest_32767", 32767, 0xFF, 0x7F}),
                         [](const testing::TestParamInfo<Le16Row>& row) { return row.param.name; });

TEST(Le16, HighBitReadsAsNegative) {
  // The bytes 00 80 make 0x8000, which as a signed 16-bit value is -32768.
  const std::array<uint8_t, 2> field = {0x00, 0x80};
  EXPECT_EQ(GetLE16(field, 0), -32768);
}

// A field that would run past the record's end is neither written nor read.
TEST(Le16, FieldPastTheEndIsNotTouched) {
  std::array<uint8_t, 3> record = {0xAA, 0xAA, 0xAA};
  // Offset 2 leaves one byte for a two-byte field, and offset 1 leaves two for a four-byte one.
  // The bytes that would still fit must stay 0xAA too, so a field is written whole or not at all.
  PutLE16(record, 2, 0x1234);
  PutLE32(record, 1, 0x12345678);
  PutLE16(record, 7, 1);
  EXPECT_EQ(record, (std::array<uint8_t, 3>{0xAA, 0xAA, 0xAA}));
  // A read that does not fit gives 0, which a caller cannot tell from a stored zero.
  EXPECT_EQ(GetLE16(record, 2), 0);
  EXPECT_EQ(GetLE32(record, 0), 0);
  // Offset 1 is the last at which two bytes fit in three, so this read must succeed; it catches a
  // bound that is one too strict.
  EXPECT_EQ(GetLE16(record, 1), static_cast<int16_t>(0xAAAA));
}

struct SlotSetup {
  std::size_t slot;
  std::string name;
  uint8_t code;
};
struct CategoryRow {
  const char* name;
  std::vector<SlotSetup> slots;
  uint8_t category;
  std::string expected;
};
void PrintTo(const CategoryRow& row, std::ostream* out) {
  *out << row.name;
}

class CategoryNameRules : public testing::TestWithParam<CategoryRow> {};

TEST_P(CategoryNameRules, FindsNamesByCodeNotPosition) {
  const CategoryRow& row = GetParam();
  test::LinkRig rig;
  // The slots are filled before the table is loaded, in the order the row lists them, which need
  // not be slot order.
  for (const SlotSetup& s : row.slots) {
    rig.SetCategory(s.slot, s.name, s.code);
  }
  ASSERT_TRUE(rig.link.sessions.OpenLinkSession(1));
  rig.link.categories.LoadCategoryTable();
  EXPECT_EQ(rig.link.categories.CategoryName(row.category), row.expected);
}

// A category's code is 128 plus its number, so 130 names category 2 in whichever slot it stands.
// Slots 6 and 2 are set in that order to show that joining follows the slot number. For category
// 128 the sum is 256, which cut to eight bits would be 0 and match the slot given code 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, CategoryNameRules,
    testing::Values(CategoryRow{"code_130_names_category_2", {{5, "Work", 130}}, 2, "Work"},
                    CategoryRow{"no_slot_carries_the_code", {{0, "Work", 130}}, 3, ""},
                    CategoryRow{"empty_name_adds_nothing", {{0, "", 128}, {1, "Home", 129}}, 0, ""},
                    CategoryRow{"same_code_twice_joins_in_slot_order",
                                {{6, "Later", 128}, {2, "First", 128}},
                                0,
                                "FirstLater"},
                    CategoryRow{"number_128_or_more_has_no_code", {{0, "X", 0}}, 128, ""}),
    [](const testing::TestParamInfo<CategoryRow>& row) { return row.param.name; });

TEST(CategoryName, EmptyBeforeAnyLoadAndClampsLongNames) {
  test::LinkRig rig;
  CategoryTable& link = rig.link.categories;
  for (uint8_t n = 0; n < 8; ++n) {
    EXPECT_EQ(link.CategoryName(n), "");
  }
  rig.SetCategory(0, "ABCDEFGHIJKLMNOP", 128);
  // Set after SetCategory, which fills the same slot. The name still has to come back as its 16
  // letters, whatever larger length the record claims.
  rig.Conditions().categoryRecord->at(category_record::FirstSlotOffset) = 200;  // past 16 bytes
  rig.BeginSession();
  link.LoadCategoryTable();
  EXPECT_EQ(link.CategoryName(0), "ABCDEFGHIJKLMNOP");
}

TEST(StrNumber, WritesABlankBeforeNonNegativeNumbers) {
  EXPECT_EQ(StrNumber(0), " 0");
  EXPECT_EQ(StrNumber(12), " 12");
  EXPECT_EQ(StrNumber(-9), "-9");
}

struct ParseRow {
  const char* name;
  const char* text;
  int16_t value;
};
void PrintTo(const ParseRow& row, std::ostream* out) {
  *out << row.name;
}
class ParseNumber : public testing::TestWithParam<ParseRow> {};

TEST_P(ParseNumber, ReadsStoredNumbers) {
  EXPECT_EQ(ParseStrNumber(GetParam().text), GetParam().value);
}

// Text that is not a number gives 0, the same as a real zero. A fraction is rounded and not cut,
// so 2.6 gives 3, and 70000 gives 0 where a wrapped 16-bit value would be 4464.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseNumber,
    testing::Values(ParseRow{"stored_port", " 3", 3}, ParseRow{"no_blank", "7", 7},
                    ParseRow{"empty", "", 0}, ParseRow{"not_a_number", "COM1", 0},
                    ParseRow{"fraction_rounds", " 2.6", 3}, ParseRow{"negative", "-4", -4},
                    ParseRow{"hex_is_not_a_number", "0x10", 0},
                    ParseRow{"too_large_for_16_bits", "70000", 0}),
    [](const testing::TestParamInfo<ParseRow>& row) { return row.param.name; });

}  // namespace
}  // namespace orlisk
