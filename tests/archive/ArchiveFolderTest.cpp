// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Export and import: the folder a person reads, and the round trip that loses nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "archive/ArchiveFolder.h"
#include "link/Records.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

class ArchiveFolder : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("orlisk-folder-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Every file under root by its relative path, with its bytes; links listed as "-> target".
  static std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = fs::relative(entry.path(), root).string();
      if (entry.is_symlink()) {
        tree[name] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
      } else {
        tree[name] = "<folder>";
      }
    }
    return tree;
  }
  static void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path folder_;
};

// Titles that would make unsafe names, in categories named as badly.
MemoDownload HostileMemos() {
  struct Row {
    uint8_t category;
    std::string categoryName;
    std::string title;
    std::string body;
  };
  const std::vector<Row> rows = {
      {0, "Work/Home", "a/b/../../c", "slashes"},
      {0, "Work/Home", "..", "dot dot"},
      {0, "Work/Home", ".", "dot"},
      {1, "../up", "bell\x07 tab\t del\x7F c1\x85", "controls"},
      {1, "../up", std::string(300, 'T'), "a 300-byte title"},
      {1, "../up", std::string(298, 'T') + "\xE9\xE9", "cut inside a character"},
      {0, "Work/Home", "Same", "first of two"},
      {0, "Work/Home", "Same", "second of two"},
      {0, "Work/Home", "Same (2)", "a title like a numbered one"},
      {2, "", "", "no title, no category name"},
      {2, "", "Caf\xE9 \x80", "8-bit text, line\r\nbreaks"},
      {7, std::string(ArchiveIndexName), "index", ""},
  };
  MemoDownload download;
  download.complete = true;
  int32_t id = 100;
  for (const Row& row : rows) {
    download.memos.push_back({id++, row.category, row.title, row.body, row.categoryName});
  }
  return download;
}

TEST_F(ArchiveFolder, ExportImportExportGivesTheSameFolderByteForByte) {
  auto archive = MemoArchive::OpenInMemory();
  ASSERT_TRUE(archive->ArchiveDownload(HostileMemos(), 1000).Ok());
  ASSERT_TRUE(archive->ArchiveDownload({{HostileMemos().memos[0]}, true}, 2000).Ok());

  const FolderResult first = ExportArchive(*archive, folder_ / "first");
  ASSERT_TRUE(first.ok) << first.problem;
  EXPECT_EQ(first.memos, 12);

  auto copy = MemoArchive::OpenInMemory();
  const FolderResult imported = ImportArchive(*copy, folder_ / "first");
  ASSERT_TRUE(imported.ok) << imported.problem;
  EXPECT_EQ(copy->All().Value(), archive->All().Value());
  ASSERT_TRUE(ExportArchive(*copy, folder_ / "second").ok);

  const auto tree = Tree(folder_ / "first");
  EXPECT_EQ(Tree(folder_ / "second"), tree);
  // Every name is safe and nothing left the folder.
  EXPECT_EQ(Tree(folder_).size(), 2 * tree.size() + 2);
  for (const auto& [name, bytes] : tree) {
    for (const fs::path& part : fs::path(name)) {
      EXPECT_LE(part.string().size(), 255U) << name;
      EXPECT_NE(part, "..");
      EXPECT_NE(part, ".");
      for (const char c : part.string()) {
        EXPECT_GE(static_cast<uint8_t>(c), 0x20) << name;
        EXPECT_NE(c, 0x7F) << name;
      }
    }
  }
  EXPECT_EQ(tree.at("Work_Home/Same.txt"), "first of two");
  EXPECT_EQ(tree.at("Work_Home/Same (2).txt"), "second of two");
  EXPECT_EQ(tree.at("Work_Home/Same (2) (2).txt"), "a title like a numbered one");
  EXPECT_EQ(tree.at("Work_Home/a_b_.._.._c.txt"), "slashes");
  EXPECT_EQ(tree.at("Work_Home/_..txt"), "dot dot");
  EXPECT_EQ(tree.at(".._up/" + std::string(251, 'T') + ".txt"), "a 300-byte title");
  EXPECT_EQ(tree.at("Category 2/Untitled.txt"), "no title, no category name");
  EXPECT_EQ(tree.at("Category 2/Caf\xC3\xA9 \xE2\x82\xAC.txt"), "8-bit text, line\r\nbreaks");
  EXPECT_EQ(tree.at("orlisk-archive.index (2)/index.txt"), "");
}

TEST_F(ArchiveFolder, ImportMergesIntoAnArchiveThatHoldsTheMemoAlready) {
  auto archive = MemoArchive::OpenInMemory();
  ASSERT_TRUE(archive->ArchiveDownload({{{1, 0, "Trip", "Lyon", "A"}}, true}, 500).Ok());
  ASSERT_TRUE(ExportArchive(*archive, folder_ / "out").ok);
  auto other = MemoArchive::OpenInMemory();
  ASSERT_TRUE(other->ArchiveDownload({{{9, 0, "Trip", "Lyon", "B"}}, true}, 100).Ok());
  ASSERT_TRUE(ImportArchive(*other, folder_ / "out").ok);
  const std::vector<ArchivedMemo> all = other->All().Value();
  ASSERT_EQ(all.size(), 1U);
  EXPECT_EQ(all[0].firstSeen, 100);
  EXPECT_EQ(all[0].lastSeen, 500);
  EXPECT_EQ(all[0].categoryName, "A");
  EXPECT_EQ(all[0].recordId, 1);
}

TEST_F(ArchiveFolder, ExportRefusesAFolderThatHoldsSomething) {
  auto archive = MemoArchive::OpenInMemory();
  Write(folder_ / "full" / "keep.txt", "mine");
  const FolderResult result = ExportArchive(*archive, folder_ / "full");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.problem.find("not empty"), std::string::npos);
  EXPECT_EQ(Tree(folder_ / "full").size(), 1U);
}

// Many memos of one title, among titles like the numbered names they get and a title cut to
// make room for its number: each name is the first free one of name, "name (2)", "name (3)" ...
// in the order of the memos' numbers.
TEST_F(ArchiveFolder, ManyMemosOfOneTitleAreNumberedInTurn) {
  const std::string longTitle(300, 'L');
  std::vector<std::string> titles = {"Note (3)", "Note (2) (2)"};
  for (int i = 0; i < 400; ++i) {
    titles.push_back("Note");
  }
  titles.push_back("Note (2)");
  titles.push_back("Note (401)");
  for (int i = 0; i < 12; ++i) {
    titles.push_back(longTitle);
  }
  MemoDownload download;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    download.memos.push_back({1, 0, titles[i], "memo " + std::to_string(i), "Notes"});
  }
  auto archive = MemoArchive::OpenInMemory();
  ASSERT_TRUE(archive->ArchiveDownload(download, 1000).Ok());
  const FolderResult exported = ExportArchive(*archive, folder_ / "out");
  ASSERT_TRUE(exported.ok) << exported.problem;

  std::map<std::string, std::string> expected = {{"Notes/Note (3).txt", "memo 0"},
                                                 {"Notes/Note (2) (2).txt", "memo 1"},
                                                 {"Notes/Note.txt", "memo 2"},
                                                 {"Notes/Note (2).txt", "memo 3"}};
  // "Note (3)" is taken: the third "Note" is "Note (4)", and the last is "Note (401)".
  for (int i = 2; i < 400; ++i) {
    expected["Notes/Note (" + std::to_string(i + 2) + ").txt"] = "memo " + std::to_string(i + 2);
  }
  expected["Notes/Note (2) (3).txt"] = "memo 402";
  expected["Notes/Note (401) (2).txt"] = "memo 403";
  // 251 bytes and ".txt"; then cut to leave room for " (N)".
  expected["Notes/" + std::string(251, 'L') + ".txt"] = "memo 404";
  for (int n = 2; n <= 12; ++n) {
    const std::string number = " (" + std::to_string(n) + ")";
    expected["Notes/" + std::string(251 - number.size(), 'L') + number + ".txt"] =
        "memo " + std::to_string(403 + n);
  }
  std::map<std::string, std::string> tree = Tree(folder_ / "out");
  tree.erase(std::string(ArchiveIndexName));
  tree.erase("Notes");
  EXPECT_EQ(tree, expected);
}

// An import says what it did: memos new to the archive, memos it holds already with nothing
// new, and memos whose other sightings merged into the archive's own.
TEST_F(ArchiveFolder, ImportSaysWhatItAddedFoundAndMerged) {
  auto archive = MemoArchive::OpenInMemory();
  ASSERT_TRUE(archive
                  ->ArchiveDownload({{{1, 0, "Trip", "Lyon", "A"},
                                      {2, 0, "Fees", "12", "A"},
                                      {3, 0, "Tides", "high", "A"},
                                      {4, 0, "Lights", "red", "A"}},
                                     true},
                                    500)
                  .Ok());
  ASSERT_TRUE(ExportArchive(*archive, folder_ / "out").ok);
  auto other = MemoArchive::OpenInMemory();
  ASSERT_TRUE(other->ArchiveDownload({{{7, 0, "Trip", "Lyon", "A"}}, true}, 100).Ok());
  ASSERT_TRUE(other->ArchiveDownload({{{2, 0, "Fees", "12", "A"}}, true}, 500).Ok());
  const FolderResult imported = ImportArchive(*other, folder_ / "out");
  ASSERT_TRUE(imported.ok) << imported.problem;
  EXPECT_EQ(imported.memos, 4);
  EXPECT_EQ(imported.merge.added, 2);
  EXPECT_EQ(imported.merge.unchanged, 1);  // Fees, seen at 500 both times
  EXPECT_EQ(imported.merge.merged, 1);     // Trip, first seen at 100 here
  const FolderResult again = ImportArchive(*other, folder_ / "out");
  EXPECT_EQ(again.merge.added + again.merge.merged, 0);
  EXPECT_EQ(again.merge.unchanged, 4);
}

// The longest body a split memo can hold comes in; the index holds it on one line.
TEST_F(ArchiveFolder, ImportTakesTheLongestBodyTheOrganizerCanHold) {
  const std::size_t longest = static_cast<std::size_t>(MemoPartLength) * tag_entry::TableCapacity;
  auto archive = MemoArchive::OpenInMemory();
  ASSERT_TRUE(
      archive->ArchiveDownload({{{1, 0, "Long", std::string(longest, '%'), "A"}}, true}, 5).Ok());
  ASSERT_TRUE(ExportArchive(*archive, folder_ / "out").ok);
  auto copy = MemoArchive::OpenInMemory();
  const FolderResult imported = ImportArchive(*copy, folder_ / "out");
  ASSERT_TRUE(imported.ok) << imported.problem;
  EXPECT_EQ(copy->All().Value(), archive->All().Value());
}

// What import refuses; each row spoils a good export.
struct RefusedRow {
  const char* name;
  std::function<void(const fs::path&)> spoil;
  std::string why;
};
void PrintTo(const RefusedRow& row, std::ostream* out) {
  *out << row.name;
}

constexpr std::size_t LongestBody =
    static_cast<std::size_t>(MemoPartLength) * tag_entry::TableCapacity;

class ImportRefuses : public ArchiveFolder, public testing::WithParamInterface<RefusedRow> {};

std::string IndexOf(const fs::path& folder) {
  std::ifstream in(folder / ArchiveIndexName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void Rewrite(const fs::path& folder, std::string_view from, std::string_view to) {
  std::string index = IndexOf(folder);
  index.replace(index.find(from), from.size(), to);
  std::ofstream(folder / ArchiveIndexName, std::ios::binary | std::ios::trunc) << index;
}

TEST_P(ImportRefuses, AFolderThatIsNotAnExport) {
  const RefusedRow& row = GetParam();
  auto archive = MemoArchive::OpenInMemory();
  ASSERT_TRUE(archive->ArchiveDownload({{{1, 0, "Trip", "Lyon", "A"}}, true}, 5).Ok());
  const fs::path out = folder_ / "out";
  ASSERT_TRUE(ExportArchive(*archive, out).ok);
  row.spoil(out);
  auto target = MemoArchive::OpenInMemory();
  const FolderResult result = ImportArchive(*target, out);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.problem.find(row.why), std::string::npos) << result.problem;
  EXPECT_EQ(target->Count({}), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImportRefuses,
    testing::Values(
        RefusedRow{"no_index", [](const fs::path& f) { fs::remove(f / ArchiveIndexName); },
                   "orlisk-archive.index"},
        RefusedRow{"another_file_format",
                   [](const fs::path& f) { Rewrite(f, "Orlisk archive export", "Something"); },
                   "not an Orlisk archive index"},
        RefusedRow{"a_newer_format",
                   [](const fs::path& f) {
                     Rewrite(f, "Orlisk archive export 1", "Orlisk archive export 2");
                   },
                   "newer Orlisk"},
        RefusedRow{"a_listed_file_missing", [](const fs::path& f) { fs::remove(f / "A/Trip.txt"); },
                   "missing"},
        RefusedRow{"a_file_outside_the_folder",
                   [](const fs::path& f) { Rewrite(f, "file A/Trip.txt", "file ../A/Trip.txt"); },
                   "not CATEGORY/NAME"},
        RefusedRow{"an_index_that_is_a_link",
                   [](const fs::path& f) {
                     fs::rename(f / ArchiveIndexName, f.parent_path() / "elsewhere");
                     fs::create_symlink(f.parent_path() / "elsewhere", f / ArchiveIndexName);
                   },
                   "link"},
        RefusedRow{"a_category_folder_that_is_a_link",
                   [](const fs::path& f) {
                     fs::rename(f / "A", f.parent_path() / "A-elsewhere");
                     fs::create_directory_symlink(f.parent_path() / "A-elsewhere", f / "A");
                   },
                   "link"},
        RefusedRow{"a_bad_escape", [](const fs::path& f) { Rewrite(f, "title Trip", "title %G1"); },
                   "not a title"},
        RefusedRow{"cut_short", [](const fs::path& f) { Rewrite(f, "end\n", ""); },
                   "'end' expected"},
        RefusedRow{"a_fifo_as_the_index",
                   [](const fs::path& f) {
                     fs::remove(f / ArchiveIndexName);
                     ASSERT_EQ(mkfifo((f / ArchiveIndexName).c_str(), 0600), 0);
                   },
                   "orlisk-archive.index: is not a regular file"},
        RefusedRow{"a_fifo_as_a_memo_file",
                   [](const fs::path& f) {
                     fs::remove(f / "A/Trip.txt");
                     ASSERT_EQ(mkfifo((f / "A/Trip.txt").c_str(), 0600), 0);
                   },
                   "A/Trip.txt: is not a regular file"},
        RefusedRow{
            "a_memo_file_larger_than_any_memo",
            [](const fs::path& f) { fs::resize_file(f / "A/Trip.txt", 3 * LongestBody + 1); },
            "A/Trip.txt: is larger than any memo's file"},
        RefusedRow{"a_body_longer_than_the_organizer_holds",
                   [](const fs::path& f) {
                     Rewrite(f, "body Lyon", "body " + std::string(LongestBody + 1, 'x'));
                   },
                   "A/Trip.txt: its body is longer than the organizer can hold"},
        RefusedRow{"a_body_line_longer_than_any_body",
                   [](const fs::path& f) {
                     Rewrite(f, "body Lyon", "body " + std::string(3 * LongestBody + 1, 'x'));
                   },
                   "A/Trip.txt: its body is longer than the organizer can hold"},
        RefusedRow{
            "a_date_in_the_year_219250468",
            [](const fs::path& f) { Rewrite(f, "first-seen 5", "first-seen 6918627869146000"); },
            "line 8: not a time"},
        RefusedRow{"a_time_before_1970",
                   [](const fs::path& f) { Rewrite(f, "last-seen 5", "last-seen -1"); },
                   "line 9: not a time"},
        RefusedRow{"a_gone_since_past_9999",
                   [](const fs::path& f) { Rewrite(f, "gone-since -", "gone-since 253402300800"); },
                   "line 11: not a time"},
        RefusedRow{"not_a_folder",
                   [](const fs::path& f) {
                     fs::remove_all(f);
                     std::ofstream(f) << "x";
                   },
                   "not a folder"}),
    [](const testing::TestParamInfo<RefusedRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orlisk
