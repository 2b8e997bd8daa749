// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Export and import: the folder a person reads, and the round trip that loses nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "archive/ArchiveFolder.h"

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

// What import refuses; each row spoils a good export.
struct RefusedRow {
  const char* name;
  std::function<void(const fs::path&)> spoil;
  std::string why;
};
void PrintTo(const RefusedRow& row, std::ostream* out) {
  *out << row.name;
}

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
        RefusedRow{"not_a_folder",
                   [](const fs::path& f) {
                     fs::remove_all(f);
                     std::ofstream(f) << "x";
                   },
                   "not a folder"}),
    [](const testing::TestParamInfo<RefusedRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orlisk
