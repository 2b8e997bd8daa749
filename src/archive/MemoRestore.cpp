// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "archive/MemoRestore.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "link/MemoListCache.h"
#include "link/Records.h"

namespace orlisk {
namespace {

using Content = std::tuple<uint8_t, std::string, std::string>;

bool IsRecord(const ArchivedMemo& memo) {
  return memo.category < CategoryCount && memo.title.size() <= memo_record::TitleCapacity &&
         memo.body.size() <= memo_record::BodyCapacity;
}

}  // namespace

RestoreResult MemoRestore::RestoreMemos(ArchiveService& service, const std::vector<int64_t>& ids,
                                        bool all, std::string_view password) {
  RestoreResult result;
  MemoArchive* archive = service.Archive();
  if (archive == nullptr) {
    result.code = ResultNotSent;
    return result;
  }
  // A list of its own: the memo browser's cache, position and queued marks stay as they are.
  MemoListCache organizer(core_, sessions_, categories_);
  const int16_t listed = organizer.RefreshMemoList(password);
  if (listed == ResultLocked || listed == ResultLineFailed) {
    result.code = listed;
    return result;
  }
  // Without the whole list a memo that is there could look missing and be stored twice.
  if (!organizer.LastDownloadComplete()) {
    result.code = ResultListIncomplete;
    return result;
  }
  const MemoDownload download = DownloadOf(organizer);
  (void)archive->ArchiveDownload(download, service.Now());
  std::set<Content> onOrganizer;
  for (const DownloadedMemo& memo : download.memos) {
    onOrganizer.emplace(memo.category, memo.title, memo.body);
  }
  std::set<std::string> namesNow;
  for (uint8_t c = 0; c < CategoryCount; ++c) {
    namesNow.insert(categories_.CategoryName(c));
  }

  std::vector<ArchivedMemo> toStore;
  std::vector<int64_t> chosen = ids;
  if (all) {
    Result<std::vector<int64_t>> missing = archive->IdsNotOnOrganizer();
    if (!missing) {
      result.code = ResultNotSent;  // none restored, as without an archive
      return result;
    }
    chosen = std::move(missing.Value());
  }
  for (const int64_t id : chosen) {
    Result<std::optional<ArchivedMemo>> read = archive->Memo(id);
    if (!read) {
      result.code = ResultNotSent;  // none sent rather than some left out unsaid
      return result;
    }
    if (!read.Value()) {
      continue;  // removed meanwhile
    }
    std::optional<ArchivedMemo>& memo = read.Value();
    if (onOrganizer.count({memo->category, memo->title, memo->body}) != 0) {
      ++result.alreadyThere;
    } else if (!IsRecord(*memo)) {
      ++result.notRestorable;
    } else {
      toStore.push_back(std::move(*memo));
    }
  }

  core_.progress.Start(static_cast<int>(toStore.size()));
  for (const ArchivedMemo& memo : toStore) {
    const int16_t stored =
        upload_.StoreRecord(memo.title, memo.body, static_cast<int16_t>(memo.category));
    if (stored != 0) {
      // Locked or the line failed: what follows would fail too; a new restore sees what got
      // through.
      result.code = stored;
      break;
    }
    ++result.restored;
    core_.progress.Step(result.restored);
    if (!memo.categoryName.empty() && namesNow.count(memo.categoryName) == 0 &&
        std::find(result.missingCategoryNames.begin(), result.missingCategoryNames.end(),
                  memo.categoryName) == result.missingCategoryNames.end()) {
      result.missingCategoryNames.push_back(memo.categoryName);
    }
  }
  core_.progress.Finish();
  return result;
}

}  // namespace orlisk
