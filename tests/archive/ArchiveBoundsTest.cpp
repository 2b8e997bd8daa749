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
  for (const int64_t id :
       {MemoArchive::MaxMemoId + 1, INT64_MAX - 1, INT64_MAX, int64_t{-1}, INT64_MIN}) {
    const Status merged = archive->Merge({Numbered(1, "fine"), Numbered(id, "far")});
    ASSERT_FALSE(merged.Ok()) << id;
    EXPECT_EQ(merged.Reason(),
              "memo " + std::to_string(id) + ": the number is outside 1 to 9007199254740991");
  }
  EXPECT_EQ(archive->Count({}), 0);

  ASSERT_TRUE(archive->Merge({Numbered(MemoArchive::MaxMemoId, "highest")}).Ok());
  const MemoDownload download{
      {{1, 0, "one", "a", "P"}, {2, 0, "two", "b", "P"}, {3, 0, "three", "c", "P"}}, true};
  const Result<ArchiveSummary> archived = archive->ArchiveDownload(download, 20);
  ASSERT_TRUE(archived.Ok()) << archived.Reason();
  EXPECT_EQ(archived.Value().added, 3);
  // A memo whose number is taken, and one without a number, get the lowest free ones.
  const Status merged =
      archive->Merge({Numbered(MemoArchive::MaxMemoId, "another"), Numbered(0, "none")});
  ASSERT_TRUE(merged.Ok()) << merged.Reason();
  EXPECT_EQ(Ids(*archive), (std::vector<int64_t>{1, 2, 3, 4, 5, MemoArchive::MaxMemoId}));

  const fs::path folder =
      fs::temp_directory_path() / ("orlisk-numbers-" + std::to_string(getpid()));
  fs::remove_all(folder);
  const FolderResult exported = ExportArchive(*archive, folder);
  ASSERT_TRUE(exported.ok) << exported.problem;
  auto copy = MemoArchive::OpenInMemory();
  const FolderResult imported = ImportArchive(*copy, folder);
  EXPECT_TRUE(imported.ok) << imported.problem;
  EXPECT_EQ(copy->All().Value(), archive->All().Value());

  // An index line with a number past the highest: refused, and nothing taken.
  std::string index;
  {
    std::ifstream in(folder / ArchiveIndexName, std::ios::binary);
    index.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string highest = "memo " + std::to_string(MemoArchive::MaxMemoId) + "\n";
  index.replace(index.find(highest), highest.size(), "memo 9223372036854775000\n");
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

}  // namespace
}  // namespace orlisk
