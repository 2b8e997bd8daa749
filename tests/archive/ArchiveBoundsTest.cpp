// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// What nothing from outside pushes the archive past: the memo numbers an import brings, and
// the searches a user types.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/ArchiveFolder.h"
#include "archive/MemoArchive.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

// Memos made here differ only in number and title, so a test can tell them apart by title. An id
// of 0 stands for a memo that comes without a number.
ArchivedMemo Numbered(int64_t id, std::string title) {
  ArchivedMemo memo;
  memo.id = id;
  memo.title = std::move(title);
  memo.body = "body";
  memo.categoryName = "Personal";
  memo.recordId = 7;
  memo.firstSeen = 10;
  memo.lastSeen = 10;
  return memo;
}

// Reads the numbers through All, in the order it gives them. A failed read is recorded with
// EXPECT, since ASSERT needs a function returning void; the loop then runs over an empty list and
// the caller gets no ids.
std::vector<int64_t> Ids(MemoArchive& archive) {
  std::vector<int64_t> ids;
  const Result<std::vector<ArchivedMemo>> all = archive.All();
  EXPECT_TRUE(all.Ok()) << all.Reason();
  for (const ArchivedMemo& memo : all ? all.Value() : std::vector<ArchivedMemo>()) {
    ids.push_back(memo.id);
  }
  return ids;
}

// A number past the highest, up to the end of int64, is refused with the memo it came with;
// the highest itself leaves the archive taking memos, and what it exports imports again.
TEST(ArchiveNumbers, AnImportCannotStopTheArchiveTakingMemos) {
  auto archive = MemoArchive::OpenInMemory();
  // Both sides of the range are tried: 9007199254740992 is the first number too high, and the
  // negatives lie below 1. Zero is left out, because it is taken as "no number" further down.
  for (const int64_t id :
       {MemoArchive::MaxMemoId + 1, INT64_MAX - 1, INT64_MAX, int64_t{-1}, INT64_MIN}) {
    // The good memo goes first, so the count of 0 after the loop shows that a refusal also undoes
    // what came before it in the same merge.
    const Result<MergeSummary> merged = archive->Merge({Numbered(1, "fine"), Numbered(id, "far")});
    ASSERT_FALSE(merged.Ok()) << id;
    EXPECT_EQ(merged.Reason(),
              "memo " + std::to_string(id) + ": the number is outside 1 to 9007199254740991");
  }
  EXPECT_EQ(archive->Count({}), 0);

  // With the highest number in use, "highest plus one" would leave the range, so the three memos
  // downloaded next must get numbers from the gap below.
  ASSERT_TRUE(archive->Merge({Numbered(MemoArchive::MaxMemoId, "highest")}).Ok());
  const MemoDownload download{
      {{1, 0, "one", "a", "P"}, {2, 0, "two", "b", "P"}, {3, 0, "three", "c", "P"}}, true};
  const Result<ArchiveSummary> archived = archive->ArchiveDownload(download, 20);
  ASSERT_TRUE(archived.Ok()) << archived.Reason();
  EXPECT_EQ(archived.Value().added, 3);
  // A memo whose number is taken, and one without a number, get the lowest free ones.
  const Result<MergeSummary> merged =
      archive->Merge({Numbered(MemoArchive::MaxMemoId, "another"), Numbered(0, "none")});
  ASSERT_TRUE(merged.Ok()) << merged.Reason();
  // The download took 1 to 3, so the two merged memos take 4 and 5; which of them gets which is
  // not checked.
  EXPECT_EQ(Ids(*archive), (std::vector<int64_t>{1, 2, 3, 4, 5, MemoArchive::MaxMemoId}));

  const fs::path folder =
      fs::temp_directory_path() / ("orlisk-numbers-" + std::to_string(getpid()));
  fs::remove_all(folder);
  const FolderResult exported = ExportArchive(*archive, folder);
  ASSERT_TRUE(exported.ok) << exported.problem;
  auto copy = MemoArchive::OpenInMemory();
  const FolderResult imported = ImportArchive(*copy, folder);
  EXPECT_TRUE(imported.ok) << imported.problem;
  // Whole memos are compared, so the numbers must survive the round trip too, the highest
  // included.
  EXPECT_EQ(copy->All().Value(), archive->All().Value());

  // An index line with a number past the highest: refused, and nothing taken.
  std::string index;
  {
    std::ifstream in(folder / ArchiveIndexName, std::ios::binary);
    index.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The line break belongs to the search text, so the number is matched to its end.
  const std::string highest = "memo " + std::to_string(MemoArchive::MaxMemoId) + "\n";
  // The new number still fits in int64, whose end is 9223372036854775807, so it is the range rule
  // that has to refuse it and not a failure to read the digits.
  index.replace(index.find(highest), highest.size(), "memo 9223372036854775000\n");
  // The unnamed stream closes at the end of this statement, so the index is fully written before
  // the import reads it.
  std::ofstream(folder / ArchiveIndexName, std::ios::binary | std::ios::trunc) << index;
  auto other = MemoArchive::OpenInMemory();
  const FolderResult refused = ImportArchive(*other, folder);
  fs::remove_all(folder);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.problem.find("memo 9223372036854775000: the number is outside"),
            std::string::npos)
      << refused.problem;
  EXPECT_EQ(other->Count({}), 0);
}

// Searches as a user may type them, or paste them: each is done, or refused with what to
// change, and none is taken as the index's own syntax.
struct HostileRow {
  // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
  // digits and underscores.
  const char* name;
  std::string query;
  std::string outcome;  // the titles found, A-Z, each followed by ';', or the failure's reason
};
// GoogleTest finds this by argument type and prints the row's name in its messages instead of the
// raw contents, which may hold control bytes.
void PrintTo(const HostileRow& row, std::ostream* out) {
  *out << row.name;
}

class HostileSearch : public testing::TestWithParam<HostileRow> {
 protected:
  // "station" is in the title of one memo and the body of another, so a search for it must look in
  // both. The third title holds its accented letter as the single byte E9, while the queries write
  // it in UTF-8.
  void SetUp() override {
    archive_ = MemoArchive::OpenInMemory();
    const MemoDownload download{{{1, 0, "Station", "the train leaves at nine", "P"},
                                 {2, 0, "Harbour", "boats near the station", "P"},
                                 {3, 0, "Caf\xE9", "a.b.c and more", "P"}},
                                true};
    ASSERT_TRUE(archive_->ArchiveDownload(download, 1).Ok());
  }
  std::unique_ptr<MemoArchive> archive_;
};

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

TEST_P(HostileSearch, IsDoneOrRefusedWithItsReason) {
  const HostileRow& row = GetParam();
  const ArchiveQuery query{row.query, ArchiveOrder::Title, false};
  const Result<std::vector<ArchivedMemo>> listed = archive_->List(query, 0, 100);
  std::string outcome;
  // An empty outcome therefore means a search that was done and found nothing; a refusal leaves
  // its reason instead.
  if (listed) {
    for (const ArchivedMemo& memo : listed.Value()) {
      outcome += memo.title + ";";
    }
  } else {
    outcome = listed.Reason();
  }
  EXPECT_EQ(outcome, row.outcome);
  // The check made without an archive must agree with the search itself, in its wording too; its
  // reason is empty when the search is allowed.
  EXPECT_EQ(MemoArchive::CheckSearch(row.query).Reason(), listed ? "" : listed.Reason());
  if (!listed) {
    EXPECT_EQ(archive_->Count(query), 0);
  }
}

constexpr const char* TooManyWords = "the search has more than 16 words";
constexpr const char* TooLong = "the search is longer than 256 characters";

// The rows also fix which limit is named first. Fifty "a* " break both the word and the prefix
// rule, and the word limit is reported; the pasted page has 15000 words in 120000 characters, and
// its length is reported. Length counts characters, not bytes: 256 two-byte letters pass. Stars
// alone hold no word and list all three memos. The control bytes need their explicit length of 10,
// seven letters and three bytes, or the string would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostileSearch,
    testing::Values(
        HostileRow{"sixteen_words", Repeated("station ", 16), "Harbour;Station;"},
        HostileRow{"seventeen_words", Repeated("station ", 17), TooManyWords},
        HostileRow{"fifty_short_prefixes", Repeated("a* ", 50), TooManyWords},
        HostileRow{"seventeen_words_in_one_phrase", "\"" + Repeated("the ", 17) + "\"",
                   TooManyWords},
        HostileRow{"words_joined_by_marks_count_one_by_one", Repeated("a.", 17), TooManyWords},
        HostileRow{"256_characters", Repeated("x", 256), ""},
        HostileRow{"257_characters", Repeated("x", 257), TooLong},
        HostileRow{"256_characters_of_two_bytes", Repeated("\xC3\xA9", 256), ""},
        HostileRow{"a_pasted_page", Repeated("station ", 15000), TooLong},
        HostileRow{"a_prefix_of_one_letter", "s*",
                   "a word ending in * needs at least 3 letters before it (s*)"},
        HostileRow{"a_prefix_of_two_letters", "train st*",
                   "a word ending in * needs at least 3 letters before it (st*)"},
        HostileRow{"a_phrase_ending_in_a_short_prefix", "\"the tr\"*",
                   "a word ending in * needs at least 3 letters before it (the tr*)"},
        HostileRow{"a_prefix_of_three_letters", "sta*", "Harbour;Station;"},
        HostileRow{"a_prefix_of_three_accented_letters", "caf*", "Caf\xE9;"},
        HostileRow{"operators_and_brackets", "NEAR(station train) OR -boats AND ^the", ""},
        HostileRow{"a_column_and_a_caret", "title_text:^station", ""},
        HostileRow{"stars_alone", "* ** ***", "Caf\xE9;Harbour;Station;"},
        HostileRow{"a_quote_inside_a_word", "sta\"tion", ""},
        HostileRow{"control_bytes", std::string("station\0\x01\x7F", 10), "Harbour;Station;"}),
    [](const testing::TestParamInfo<HostileRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orlisk
