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
  const Failure archiveUnread{ErrorKind::Archive, std::string(NotSentMessage)};
  MemoArchive* archive = service.Archive();
  if (archive == nullptr) {
    result.outcome = archiveUnread;
    return result;
  }
  // What to restore is taken before this download is archived.
  std::vector<int64_t> chosen;
  if (all) {
    Result<std::vector<int64_t>> listed = archive->IdsListedLast();
    if (!listed) {
      result.outcome = archiveUnread;  // none restored, as without an archive
      result.archiveFailed = true;
      return result;
    }
    chosen = std::move(listed.Value());
  } else {
    std::set<int64_t> seen;
    for (const int64_t id : ids) {
      if (seen.insert(id).second) {
        chosen.push_back(id);
      }
    }
  }
  // A list of its own: the memo browser's cache, position and queued marks stay as they are.
  MemoListCache organizer(core_, sessions_, categories_);
  const Result<int16_t> listed = organizer.RefreshMemoList(password);
  if (!listed) {
    result.outcome = listed.Error();
    return result;
  }
  // Without the whole list a memo that is there could look missing and be stored twice.
  if (!organizer.LastDownloadComplete()) {
    result.outcome = Failure{ErrorKind::Partial, "the organizer's list was not read whole"};
    result.listCut = organizer.TagListCut();
    result.tagsHeld = organizer.TagsHeld();
    return result;
  }
  result.listed = true;
  MemoDownload download = DownloadOf(organizer);
  download.complete = false;
  if (organizer.CategoriesRead()) {
    (void)archive->ArchiveDownload(download, service.Now());
  }
  std::set<Content> onOrganizer;
  for (const DownloadedMemo& memo : download.memos) {
    onOrganizer.emplace(memo.category, memo.title, memo.body);
  }
  std::set<std::string> namesNow;
  for (uint8_t c = 0; c < CategoryCount; ++c) {
    namesNow.insert(categories_.CategoryName(c));
  }

  std::vector<ArchivedMemo> toStore;
  for (const int64_t id : chosen) {
    Result<std::optional<ArchivedMemo>> read = archive->Memo(id);
    if (!read) {
      result.outcome = archiveUnread;  // none sent rather than some left out unsaid
      result.archiveFailed = true;
      return result;
    }
    if (!read.Value()) {
      ++result.notFound;  // removed meanwhile
      continue;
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
    const Status stored =
        upload_.StoreRecord(memo.title, memo.body, static_cast<int16_t>(memo.category));
    if (!stored) {
      // Locked or the line failed: what follows would fail too; a new restore sees what got
      // through.
      result.outcome = stored;
      break;
    }
    ++result.restored;
    core_.progress.Step(result.restored);
    // Names the organizer did not give cannot be compared.
    if (organizer.CategoriesRead() && !memo.categoryName.empty() &&
        namesNow.count(memo.categoryName) == 0 &&
        std::find(result.missingCategoryNames.begin(), result.missingCategoryNames.end(),
                  memo.categoryName) == result.missingCategoryNames.end()) {
      result.missingCategoryNames.push_back(memo.categoryName);
    }
  }
  core_.progress.Finish();
  return result;
}

}  // namespace orlisk
