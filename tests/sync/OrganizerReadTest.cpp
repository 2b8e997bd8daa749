// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Each row is a download and a base, and the memos the organizer side reads from them: how the
// records group into memos, in what order, and when a memo is not taken for whole.

#include "sync/OrganizerRead.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "sync/ContentHash.h"
#include "sync/MemoForms.h"

namespace orlisk::sync {
namespace {

// One record of the download, listed in the order the row gives. Its title and body are the
// organizer's 8-bit text, so "Caf\xE9" is four bytes here, and the test turns it into UTF-8 just
// where it expects a title or a hash.
struct Record {
  int32_t id;
  uint8_t category;
  std::string title8;
  std::string body8;
};

// A memo as a row expects it; its hash is that of its body read back.
struct Expected {
  // In the order the parts join into the body, not by number: three_parts_shuffled expects 210,
  // 205, 203 for "abc".
  std::vector<RecordId> ids;
  int category;
  std::string title8;
  std::string body8;
  // Also true when a part number comes twice: records 99 and 100 are both "1 of 2", all three
  // bodies are kept as "Aab", and the memo does not count as whole.
  bool partsMissing = false;
};

struct GroupRow {
  const char* name;
  std::vector<Record> records;
  // The record IDs of memos the base already knows, in part order. An empty list leaves the titles
  // alone to say what belongs together.
  std::vector<std::vector<RecordId>> pairings;
  std::vector<Expected> memos;
};
// GoogleTest finds this through the namespace of GroupRow, so it has to stay beside the type;
// otherwise a failing row is shown as a dump of its bytes.
void PrintTo(const GroupRow& row, std::ostream* out) {
  *out << row.name;
}

class GroupRows : public testing::TestWithParam<GroupRow> {};

// Builds the download and the base from the row, reads them, and compares whole vectors. The order
// of the memos and each of their fields therefore count, not just which records came together.
TEST_P(GroupRows, GroupsRecordsIntoMemos) {
  const GroupRow& row = GetParam();
  MemoDownload download{.memos = {}, .complete = true};
  for (const Record& record : row.records) {
    download.memos.push_back({record.id, record.category, record.title8, record.body8, "Name"});
  }
  SyncBase base;
  for (const std::vector<RecordId>& ids : row.pairings) {
    // Just the record IDs differ between rows. The fixed category and title disagree with the
    // records on purpose of the check: paired_part_gone has records of category 4 titled "Trip"
    // and expects those, so a memo's fields come from its records and not from its pairing.
    base.pairings.push_back({.recordIds = ids,
                             .category = 1,
                             .title = "paired",
                             .organizerHash = "h",
                             .path = "Work/paired.txt",
                             .fileHash = "h",
                             .conflictCopy = {}});
  }
  const OrganizerReading reading = ReadOrganizer(download, {}, false, base);

  std::vector<OrganizerMemo> memos;
  std::vector<MemoText> texts;
  for (const Expected& memo : row.memos) {
    // The expected hash is taken over the joined body in UTF-8, so for three parts "a", "b" and
    // "c" it is the hash of "abc". The hash rows write no digest by hand.
    memos.push_back({.recordIds = memo.ids,
                     .category = memo.category,
                     .title = OrganizerTextToUtf8(memo.title8),
                     .hash = HashOf(OrganizerTextToUtf8(memo.body8)),
                     .archived = false,
                     .partsMissing = memo.partsMissing});
    // Kept in step with memos: texts[i] is the 8-bit title and body of memos[i], with the part
    // suffix off the title.
    texts.push_back({memo.title8, memo.body8});
  }
  EXPECT_EQ(reading.side.memos, memos);
  EXPECT_EQ(reading.texts, texts);
}

// The rows fix when a title names a part: two blanks, then "N of M" at the very end, with M from 2
// to 256, N from 1 to M and no leading zero. Parts join only within one stem, one count and one
// category, in part order; equal part numbers go by record ID, so 99 comes before 100. A pairing
// in the base outweighs the titles: "Renamed" stays with its memo, 299 is left on its own, and a
// paired single memo keeps a title that looks like a part's.
INSTANTIATE_TEST_SUITE_P(
    Rows, GroupRows,
    testing::Values(
        GroupRow{"single", {{100, 1, "Trip", "Hotel"}}, {}, {{{100}, 1, "Trip", "Hotel"}}},
        GroupRow{"eight_bit_text_read_back",
                 {{100, 2, "Caf\xE9", "\x80 5"}},
                 {},
                 {{{100}, 2, "Caf\xE9", "\x80 5"}}},
        GroupRow{"three_parts_shuffled",
                 {{205, 1, "Trip  2 of 3", "b"},
                  {203, 1, "Trip  3 of 3", "c"},
                  {210, 1, "Trip  1 of 3", "a"}},
                 {},
                 {{{210, 205, 203}, 1, "Trip", "abc"}}},
        GroupRow{"part_missing_is_listed_with_what_is_there",
                 {{100, 1, "Trip  1 of 3", "a"}, {102, 1, "Trip  3 of 3", "c"}},
                 {},
                 {{{100, 102}, 1, "Trip", "ac", true}}},
        GroupRow{"lone_part", {{100, 1, "Trip  2 of 2", "b"}}, {}, {{{100}, 1, "Trip", "b", true}}},
        GroupRow{
            "part_number_twice_keeps_both",
            {{100, 1, "T  1 of 2", "a"}, {101, 1, "T  2 of 2", "b"}, {99, 1, "T  1 of 2", "A"}},
            {},
            {{{99, 100, 101}, 1, "T", "Aab", true}}},
        GroupRow{"parts_paired_by_the_base_keep_the_base_order",
                 {{300, 1, "Trip  1 of 3", "a"},
                  {302, 1, "Renamed", "c"},
                  {301, 1, "Trip  2 of 3", "b"},
                  {299, 1, "Trip  3 of 3", "z"}},
                 {{302, 300, 301}},
                 {{{299}, 1, "Trip", "z", true}, {{302, 300, 301}, 1, "Renamed", "cab"}}},
        GroupRow{"paired_part_gone",
                 {{300, 4, "Trip  1 of 3", "a"}, {302, 4, "Trip  3 of 3", "c"}},
                 {{300, 301, 302}},
                 {{{300, 302}, 4, "Trip", "ac", true}}},
        GroupRow{
            "paired_memo_gone", {{5, 1, "Other", "o"}}, {{300, 301}}, {{{5}, 1, "Other", "o"}}},
        GroupRow{"paired_single_titled_like_a_part",
                 {{500, 1, "Notes  1 of 2", "n"}},
                 {{500}},
                 {{{500}, 1, "Notes  1 of 2", "n"}}},
        GroupRow{"titles_that_only_look_like_parts",
                 {{1, 1, "Notes  1 of 1", "a"},
                  {2, 1, "  0 of 2", "b"},
                  {3, 1, "Notes 1 of 2", "c"},
                  {4, 1, "Notes  01 of 2", "d"},
                  {5, 1, "Notes  3 of 2", "e"},
                  {6, 1, "Notes  1 of 257", "f"},
                  {7, 1, "Notes  1 of 2 ", "g"},
                  {8, 1, "Notes  1of 2", "h"}},
                 {},
                 {{{1}, 1, "Notes  1 of 1", "a"},
                  {{2}, 1, "  0 of 2", "b"},
                  {{3}, 1, "Notes 1 of 2", "c"},
                  {{4}, 1, "Notes  01 of 2", "d"},
                  {{5}, 1, "Notes  3 of 2", "e"},
                  {{6}, 1, "Notes  1 of 257", "f"},
                  {{7}, 1, "Notes  1 of 2 ", "g"},
                  {{8}, 1, "Notes  1of 2", "h"}}},
        GroupRow{"same_stem_different_counts",
                 {{10, 1, "T  1 of 2", "a"},
                  {11, 1, "T  1 of 3", "x"},
                  {12, 1, "T  2 of 2", "b"},
                  {13, 1, "T  2 of 3", "y"},
                  {14, 1, "T  3 of 3", "z"}},
                 {},
                 {{{10, 12}, 1, "T", "ab"}, {{11, 13, 14}, 1, "T", "xyz"}}},
        GroupRow{"same_stem_different_categories",
                 {{10, 1, "T  1 of 2", "a"}, {11, 2, "T  2 of 2", "b"}},
                 {},
                 {{{10}, 1, "T", "a", true}, {{11}, 2, "T", "b", true}}},
        GroupRow{"empty_stem_and_a_stem_ending_in_blanks",
                 {{20, 1, "  1 of 2", "a"},
                  {21, 1, "  2 of 2", "b"},
                  {22, 1, "S    1 of 2", "c"},
                  {23, 1, "S    2 of 2", "d"}},
                 {},
                 {{{20, 21}, 1, "", "ab"}, {{22, 23}, 1, "S  ", "cd"}}},
        GroupRow{"two_hundred_fifty_six_parts",
                 [] {
                   std::vector<Record> records;
                   // Counts down, so the download lists the parts in reverse and the reading has
                   // to sort them by number. 256 is the highest count still taken for parts; the
                   // row above with "1 of 257" stays a plain memo.
                   for (int32_t i = 256; i >= 1; --i) {
                     records.push_back({1000 + i, 0, "Big  " + std::to_string(i) + " of 256",
                                        std::string(1, static_cast<char>('a' + i % 26))});
                   }
                   return records;
                 }(),
                 {},
                 {[] {
                   // The same memo in part order: IDs 1001 to 1256, and one letter per part by the
                   // same formula as the records, so part 1 gives 'b' and part 26 gives 'a'. A
                   // part out of place changes both the IDs and the body.
                   Expected memo{{}, 0, "Big", ""};
                   for (int32_t i = 1; i <= 256; ++i) {
                     memo.ids.push_back(static_cast<RecordId>(1000 + i));
                     memo.body8 += static_cast<char>('a' + i % 26);
                   }
                   return memo;
                 }()}}),
    [](const testing::TestParamInfo<GroupRow>& row) { return row.param.name; });

// Two things the reading passes on without acting on them: the flag for a cut list comes back as
// tagTableCut, and archived stays false.
TEST(ReadOrganizer, SaysTheListWasCutAndLeavesArchivingToItsCaller) {
  MemoDownload download{.memos = {{7, 1, "Trip", "x", "Work"}}, .complete = true};
  const OrganizerReading reading = ReadOrganizer(download, {{1, "Work"}}, true, {});
  EXPECT_TRUE(reading.side.tagTableCut);
  ASSERT_EQ(reading.side.memos.size(), 1u);
  EXPECT_FALSE(reading.side.memos[0].archived);
  EXPECT_EQ(reading.side.categories.at(1), "Work");
  // One category was named, yet all eight, 0 to 7, are there; CategoryRows shows what the unnamed
  // ones are called.
  EXPECT_EQ(reading.side.categories.size(), 8u);
}

// ---- Category folders --------------------------------------------------------------------------

struct CategoryRow {
  const char* name;
  std::map<int, std::string> names;  // 8-bit
  // In UTF-8, with an entry for all eight categories, also those that names leaves out.
  std::map<int, std::string> folders;
};
void PrintTo(const CategoryRow& row, std::ostream* out) {
  *out << row.name;
}

class CategoryRows : public testing::TestWithParam<CategoryRow> {};

// Checks the naming twice, by itself and through ReadOrganizer with an empty download, so the
// folders are known even when no memo uses them.
TEST_P(CategoryRows, GivesEachCategoryAFolderOfItsOwn) {
  const CategoryRow& row = GetParam();
  EXPECT_EQ(CategoryFolderNames(row.names), row.folders);
  EXPECT_EQ(ReadOrganizer({}, row.names, false, {}).side.categories, row.folders);
}

// Completes a row's expected names with "Category N" for each number it leaves out. try_emplace
// keeps the entries already there, so Folders({{1, "Work"}}) has "Category 0", "Work", "Category
// 2" and so on up to "Category 7".
std::map<int, std::string> Folders(std::map<int, std::string> named) {
  for (int n = 0; n < 8; ++n) {
    named.try_emplace(n, "Category " + std::to_string(n));
  }
  return named;
}

// A name that meets another one, case ignored, gets the first free number from 2: "Work", "Work
// (2)" and "work" give "work (3)". A fallback name takes part too, so "category 0" on category 5
// becomes "category 0 (2)". Characters unfit for a folder name, and a leading dot, become "_", and
// this comes before the comparison, so "A/B" and "A_B" meet. A name has at most 255 bytes with its
// number: 251 letters and the four of " (2)".
INSTANTIATE_TEST_SUITE_P(
    Rows, CategoryRows,
    testing::Values(
        CategoryRow{"no_names", {}, Folders({})},
        CategoryRow{"empty_names", {{0, ""}, {7, ""}}, Folders({})},
        CategoryRow{
            "named", {{1, "Work"}, {2, "Caf\xE9"}}, Folders({{1, "Work"}, {2, "Caf\u00E9"}})},
        CategoryRow{"same_name_twice",
                    {{1, "Work"}, {2, "Work"}, {3, "Work"}},
                    Folders({{1, "Work"}, {2, "Work (2)"}, {3, "Work (3)"}})},
        CategoryRow{"same_name_but_case",
                    {{1, "Work"}, {2, "WORK"}, {3, "Stra\xDF"}, {4, "STRASS"}},
                    Folders({{1, "Work"}, {2, "WORK (2)"}, {3, "Stra\u00DF"}, {4, "STRASS (2)"}})},
        CategoryRow{"a_name_like_the_next_number",
                    {{1, "Work"}, {2, "Work (2)"}, {3, "work"}},
                    Folders({{1, "Work"}, {2, "Work (2)"}, {3, "work (3)"}})},
        CategoryRow{
            "a_name_like_a_fallback", {{5, "category 0"}}, Folders({{5, "category 0 (2)"}})},
        CategoryRow{
            "unsafe_names",
            {{0, "A/B"}, {1, "."}, {2, ".."}, {3, ".hidden"}, {4, "Tab\there"}, {5, "\x81"}},
            Folders(
                {{0, "A_B"}, {1, "_"}, {2, "_."}, {3, "_hidden"}, {4, "Tab_here"}, {5, "_ (2)"}})},
        CategoryRow{"unsafe_names_that_meet",
                    {{0, "A/B"}, {1, "A_B"}},
                    Folders({{0, "A_B"}, {1, "A_B (2)"}})},
        CategoryRow{"long_names_cut_before_the_number",
                    {{1, std::string(300, 'a')}, {2, std::string(300, 'a')}},
                    Folders({{1, std::string(255, 'a')}, {2, std::string(251, 'a') + " (2)"}})}),
    [](const testing::TestParamInfo<CategoryRow>& row) { return row.param.name; });

}  // namespace
}  // namespace orlisk::sync
