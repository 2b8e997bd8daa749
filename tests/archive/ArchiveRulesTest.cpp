// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// What the archive keeps from a sequence of downloads, and what a search finds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/MemoArchive.h"

namespace orlisk {
namespace {

DownloadedMemo Memo(int32_t recordId, std::string title, std::string body, uint8_t category = 0,
                    std::string categoryName = "Personal") {
  return {recordId, category, std::move(title), std::move(body), std::move(categoryName)};
}

// One archived memo as a row is checked: title, category name, record ID, first and last seen,
// on the organizer, gone since (-1: not gone).
struct Kept {
  std::string title;
  std::string categoryName;
  int32_t recordId;
  int64_t firstSeen;
  int64_t lastSeen;
  bool onOrganizer;
  int64_t goneSince;
  bool operator==(const Kept&) const = default;
};
void PrintTo(const Kept& k, std::ostream* out) {
  *out << k.title << "/" << k.categoryName << " id " << k.recordId << " seen " << k.firstSeen << "-"
       << k.lastSeen << (k.onOrganizer ? " on" : " off") << " gone " << k.goneSince;
}

struct RulesRow {
  const char* name;
  // Downloads at times 100, 200, ...
  std::vector<MemoDownload> downloads;
  std::vector<Kept> kept;  // in the order of the archive's ids
  ArchiveSummary last;
};
void PrintTo(const RulesRow& row, std::ostream* out) {
  *out << row.name;
}

class ArchiveRules : public testing::TestWithParam<RulesRow> {};

TEST_P(ArchiveRules, KeepWhatTheDownloadsFound) {
  const RulesRow& row = GetParam();
  auto archive = MemoArchive::OpenInMemory();
  ASSERT_NE(archive, nullptr);
  std::optional<ArchiveSummary> summary;
  int64_t now = 100;
  for (const MemoDownload& download : row.downloads) {
    const Result<ArchiveSummary> archived = archive->ArchiveDownload(download, now);
    ASSERT_TRUE(archived.Ok()) << archived.Reason();
    summary = archived.Value();
    now += 100;
  }
  std::vector<Kept> kept;
  const std::vector<ArchivedMemo> all = archive->All().Value();
  for (const ArchivedMemo& m : all) {
    kept.push_back({m.title, m.categoryName, m.recordId, m.firstSeen, m.lastSeen, m.onOrganizer,
                    m.goneSince.value_or(-1)});
  }
  EXPECT_EQ(kept, row.kept);
  EXPECT_EQ(summary->archived, row.last.archived);
  EXPECT_EQ(summary->added, row.last.added);
  EXPECT_EQ(summary->gone, row.last.gone);
}

const MemoDownload TwoMemos{{Memo(100, "Trip", "Lyon"), Memo(101, "List", "milk")}, true};

INSTANTIATE_TEST_SUITE_P(
    Rows, ArchiveRules,
    testing::Values(
        RulesRow{"first_download",
                 {TwoMemos},
                 {{"Trip", "Personal", 100, 100, 100, true, -1},
                  {"List", "Personal", 101, 100, 100, true, -1}},
                 {2, 2, 0}},
        RulesRow{"seen_again_unchanged_is_one_memo",
                 {TwoMemos, TwoMemos},
                 {{"Trip", "Personal", 100, 100, 200, true, -1},
                  {"List", "Personal", 101, 100, 200, true, -1}},
                 {2, 0, 0}},
        RulesRow{"changed_under_the_same_id_keeps_the_earlier_version",
                 {TwoMemos, {{Memo(100, "Trip", "Lyon, Turin"), Memo(101, "List", "milk")}, true}},
                 {{"Trip", "Personal", 100, 100, 100, false, 200},
                  {"List", "Personal", 101, 100, 200, true, -1},
                  {"Trip", "Personal", 100, 200, 200, true, -1}},
                 {2, 1, 1}},
        RulesRow{"gone_after_a_complete_download",
                 {TwoMemos, {{Memo(101, "List", "milk")}, true}},
                 {{"Trip", "Personal", 100, 100, 100, false, 200},
                  {"List", "Personal", 101, 100, 200, true, -1}},
                 {1, 0, 1}},
        RulesRow{"not_gone_after_an_incomplete_download",
                 {TwoMemos, {{Memo(101, "List", "milk")}, false}},
                 {{"Trip", "Personal", 100, 100, 100, true, -1},
                  {"List", "Personal", 101, 100, 200, true, -1}},
                 {1, 0, 0}},
        RulesRow{"back_on_the_organizer_after_being_gone",
                 {TwoMemos, {{}, true}, {{Memo(105, "Trip", "Lyon")}, true}},
                 {{"Trip", "Personal", 105, 100, 300, true, -1},
                  {"List", "Personal", 101, 100, 100, false, 200}},
                 {1, 0, 0}},
        RulesRow{
            "a_category_renamed_keeps_the_memo_with_the_new_name",
            {TwoMemos,
             {{Memo(100, "Trip", "Lyon", 0, "Private"), Memo(101, "List", "milk", 0, "Private")},
              true}},
            {{"Trip", "Private", 100, 100, 200, true, -1},
             {"List", "Private", 101, 100, 200, true, -1}},
            {2, 0, 0}},
        RulesRow{"the_same_memo_twice_in_one_download_is_one_memo",
                 {{{Memo(100, "Trip", "Lyon"), Memo(101, "Trip", "Lyon")}, true}},
                 {{"Trip", "Personal", 100, 100, 100, true, -1}},
                 {2, 1, 0}},
        RulesRow{"another_category_is_another_memo",
                 {{{Memo(100, "Trip", "Lyon", 0), Memo(101, "Trip", "Lyon", 3, "Travel")}, true}},
                 {{"Trip", "Personal", 100, 100, 100, true, -1},
                  {"Trip", "Travel", 101, 100, 100, true, -1}},
                 {2, 2, 0}}),
    [](const testing::TestParamInfo<RulesRow>& row) { return std::string(row.param.name); });

// ---- Search -----------------------------------------------------------------------------------

struct SearchRow {
  const char* name;
  std::string query;
  std::vector<std::string> titles;  // found, by title
};
void PrintTo(const SearchRow& row, std::ostream* out) {
  *out << row.name;
}

class ArchiveSearch : public testing::TestWithParam<SearchRow> {
 protected:
  void SetUp() override {
    archive_ = MemoArchive::OpenInMemory();
    // 8-bit bodies: \xE9 is e acute, \x80 the euro sign.
    const MemoDownload download{
        {Memo(1, "Caf\xE9", "Meet at the caf\xE9 near the station"),
         Memo(2, "Budget", "Rent 500 \x80, station parking 20 \x80"),
         Memo(3, "Stationery", "pens and paper"), Memo(4, "Quote", "the station near the river")},
        true};
    ASSERT_TRUE(archive_->ArchiveDownload(download, 1).Ok());
  }
  std::unique_ptr<MemoArchive> archive_;
};

TEST_P(ArchiveSearch, FindsTheMemosItShould) {
  const SearchRow& row = GetParam();
  ArchiveQuery query{row.query, ArchiveOrder::Title, false};
  const Result<std::vector<ArchivedMemo>> listed = archive_->List(query, 0, 100);
  ASSERT_TRUE(listed.Ok()) << listed.Reason();
  std::vector<std::string> titles;
  for (const ArchivedMemo& m : listed.Value()) {
    titles.push_back(m.title);
  }
  EXPECT_EQ(titles, row.titles);
  EXPECT_EQ(archive_->Count(query), static_cast<int64_t>(row.titles.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArchiveSearch,
    testing::Values(
        SearchRow{"nothing_typed_lists_all", "", {"Budget", "Caf\xE9", "Quote", "Stationery"}},
        SearchRow{"one_word_in_the_body", "station", {"Budget", "Caf\xE9", "Quote"}},
        SearchRow{"a_prefix", "station*", {"Budget", "Caf\xE9", "Quote", "Stationery"}},
        SearchRow{"diacritics_ignored", "cafe", {"Caf\xE9"}},
        SearchRow{"diacritics_typed", "CAF\xC3\x89", {"Caf\xE9"}},
        SearchRow{"a_phrase", "\"station near\"", {"Quote"}},
        SearchRow{"two_words_both_needed", "near river", {"Quote"}},
        SearchRow{"unclosed_quote_runs_to_the_end", "\"the station", {"Caf\xE9", "Quote"}},
        SearchRow{"operators_are_words", "NEAR AND (station", {}},
        SearchRow{"sql_is_only_words", "'); DROP TABLE memo; --", {}},
        SearchRow{"column_filter_is_a_word", "title_text:budget", {}},
        SearchRow{"a_lone_star", "*", {"Budget", "Caf\xE9", "Quote", "Stationery"}}),
    [](const testing::TestParamInfo<SearchRow>& row) { return std::string(row.param.name); });

// A word in most of thousands of memos is listed through the order's index, a page at a time:
// the same memos in the same order as the whole archive's listing gives them.
struct ManyMatchesRow {
  const char* name;
  ArchiveOrder order;
  bool descending;
};

class ArchiveManyMatches : public testing::TestWithParam<ManyMatchesRow> {
 protected:
  static void SetUpTestSuite() {
    archive_ = MemoArchive::OpenInMemory().release();
    // Seven downloads of 400: the last one complete, so the others' memos are gone; titles
    // and categories out of the order of the ids, one memo in nine without the word.
    for (int d = 0; d < 7; ++d) {
      MemoDownload download{{}, d == 6};
      for (int k = d * 400; k < (d + 1) * 400; ++k) {
        const int scrambled = (k * 7919) % 2800;
        download.memos.push_back(Memo(k, "T" + std::to_string(scrambled),
                                      k % 9 == 0 ? "other" : "common word",
                                      static_cast<uint8_t>(k % 5), "Cat " + std::to_string(k % 3)));
      }
      ASSERT_TRUE(archive_->ArchiveDownload(download, 100 + (d * 3) % 7).Ok());
    }
  }
  static void TearDownTestSuite() { delete archive_; }
  static MemoArchive* archive_;
};
MemoArchive* ArchiveManyMatches::archive_ = nullptr;

TEST_P(ArchiveManyMatches, ListsThemInTheOrderOfTheWholeListing) {
  const ManyMatchesRow& row = GetParam();
  std::vector<int64_t> expected;
  const Result<std::vector<ArchivedMemo>> all =
      archive_->List({"", row.order, row.descending}, 0, 10000);
  ASSERT_TRUE(all.Ok()) << all.Reason();
  for (const ArchivedMemo& m : all.Value()) {
    const Result<std::optional<ArchivedMemo>> memo = archive_->Memo(m.id);
    ASSERT_TRUE(memo.Ok() && memo.Value().has_value()) << memo.Reason();
    if (memo.Value()->body == "common word") {
      expected.push_back(m.id);
    }
  }
  const ArchiveQuery query{"common", row.order, row.descending};
  ASSERT_EQ(archive_->Count(query), static_cast<int64_t>(expected.size()));
  ASSERT_GT(expected.size(), 2400U);
  std::vector<int64_t> listed;
  for (int64_t offset = 0; offset < static_cast<int64_t>(expected.size()); offset += 200) {
    const Result<std::vector<ArchivedMemo>> page = archive_->List(query, offset, 200);
    ASSERT_TRUE(page.Ok()) << page.Reason();
    ASSERT_FALSE(page.Value().empty());
    for (const ArchivedMemo& m : page.Value()) {
      listed.push_back(m.id);
    }
  }
  EXPECT_EQ(listed, expected);
  const Result<std::vector<ArchivedMemo>> past =
      archive_->List(query, static_cast<int64_t>(expected.size()), 200);
  ASSERT_TRUE(past.Ok()) << past.Reason();
  EXPECT_TRUE(past.Value().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ArchiveManyMatches,
    testing::Values(ManyMatchesRow{"title_ascending", ArchiveOrder::Title, false},
                    ManyMatchesRow{"category_descending", ArchiveOrder::Category, true},
                    ManyMatchesRow{"last_seen_descending", ArchiveOrder::LastSeen, true},
                    ManyMatchesRow{"last_seen_ascending", ArchiveOrder::LastSeen, false},
                    ManyMatchesRow{"on_organizer_ascending", ArchiveOrder::OnOrganizer, false}),
    [](const testing::TestParamInfo<ManyMatchesRow>& row) { return std::string(row.param.name); });

TEST(ArchiveRemove, TakesOnlyTheChosenMemosAndTheirWords) {
  auto archive = MemoArchive::OpenInMemory();
  ASSERT_TRUE(archive->ArchiveDownload(TwoMemos, 1).Ok());
  const std::vector<ArchivedMemo> all = archive->All().Value();
  const Status removed = archive->Remove({all[0].id});
  ASSERT_TRUE(removed.Ok()) << removed.Reason();
  EXPECT_EQ(archive->Count({}), 1);
  EXPECT_EQ(archive->Count({"lyon"}), 0);
  EXPECT_EQ(archive->Count({"milk"}), 1);
}

// The last complete listing is what it found, as it found it: an incomplete download after it
// changes nothing, a changed memo's old version and a deleted memo leave it with the next
// complete one, and a memo removed from the archive leaves it at once.
TEST(ArchiveListing, IsWhatTheLastCompleteDownloadFound) {
  auto archive = MemoArchive::OpenInMemory();
  const auto listed = [&archive] {
    std::vector<std::string> titles;
    const Result<std::vector<int64_t>> ids = archive->IdsListedLast();
    EXPECT_TRUE(ids.Ok()) << ids.Reason();
    for (const int64_t id : ids ? ids.Value() : std::vector<int64_t>{}) {
      const Result<std::optional<ArchivedMemo>> memo = archive->Memo(id);
      if (memo && memo.Value()) {
        titles.push_back(memo.Value()->title + ":" + memo.Value()->body);
      }
    }
    return titles;
  };
  EXPECT_EQ(listed(), std::vector<std::string>{});
  ASSERT_TRUE(
      archive
          ->ArchiveDownload(
              {{Memo(1, "Kept", "a"), Memo(2, "Changed", "v1"), Memo(3, "Gone", "x")}, true}, 100)
          .Ok());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Kept:a", "Changed:v1", "Gone:x"}));
  ASSERT_TRUE(archive->ArchiveDownload({{Memo(2, "Changed", "v2")}, false}, 200).Ok());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Kept:a", "Changed:v1", "Gone:x"}));
  ASSERT_TRUE(
      archive->ArchiveDownload({{Memo(1, "Kept", "a"), Memo(2, "Changed", "v2")}, true}, 300).Ok());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Kept:a", "Changed:v2"}));
  const std::vector<int64_t> last = archive->IdsListedLast().Value();
  ASSERT_TRUE(archive->Remove(last).Ok());
  EXPECT_EQ(listed(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orlisk
