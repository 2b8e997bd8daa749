// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "archive/ArchiveService.h"

#include <chrono>

namespace orlisk {
namespace {

// Hands the last memo download to the archive. ArchiveLastDownload first asks the service for an
// archive, which opens the file on the first call, and only then has DownloadOf turn the cache
// into plain memos stamped with the service's time. Without an archive, the cache is never read.
class NoArchiveService : public ArchiveService {
 public:
  MemoArchive* Archive() override { return nullptr; }
  std::string Problem() const override { return {}; }
  int64_t Now() const override { return 0; }
};

}  // namespace

ArchiveService& NoArchive() {
  static NoArchiveService none;
  return none;
}

MemoArchive* FileArchiveService::Archive() {
  if (!tried_) {
    // Set before the open, so a failure counts as the one try and later calls return nullptr with
    // problem_ kept.
    tried_ = true;
    if (Result<std::unique_ptr<MemoArchive>> opened = MemoArchive::Open(path_)) {
      archive_ = std::move(opened).Value();
    } else {
      problem_ = opened.Reason();
    }
  }
  return archive_.get();
}

int64_t FileArchiveService::Now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

MemoDownload DownloadOf(const MemoListCache& memoList) {
  MemoDownload download;
  // ArchiveDownload marks unseen memos as gone only when this is true; a partial download just
  // adds and refreshes.
  download.complete = memoList.LastDownloadComplete();
  for (const MemoCacheEntry& entry : memoList.Cache().entries) {
    if (!entry.read) {
      continue;  // behind a failed read: stands for no memo
    }
    // The cache holds lengths cut to its fields already.
    const auto titleLength = std::min<std::size_t>(
        static_cast<uint16_t>(GetLE16(entry.titleLength, 0)), entry.title.size());
    // The smaller value wins, so a length of 5000 over a 3000-byte field copies 3000 bytes.
    const auto bodyLength = std::min<std::size_t>(
        static_cast<uint16_t>(GetLE16(entry.bodyLength, 0)), entry.body.size());
    download.memos.push_back(
        {memoList.Tags().At(static_cast<std::size_t>(entry.tagIndex)).recordId, entry.category,
         std::string(reinterpret_cast<const char*>(entry.title.data()), titleLength),
         std::string(reinterpret_cast<const char*>(entry.body.data()), bodyLength),
         entry.categoryName});
  }
  return download;
}

Result<ArchiveSummary> ArchiveLastDownload(ArchiveService& service, const MemoListCache& memoList) {
  MemoArchive* archive = service.Archive();
  if (archive == nullptr) {
    return Failure{ErrorKind::Archive, service.Problem()};
  }
  // Without the table every memo would be archived under an empty category name, over the
  // name it had.
  if (!memoList.CategoriesRead()) {
    return Failure{ErrorKind::Unreachable, std::string(CategoriesNotRead)};
  }
  return archive->ArchiveDownload(DownloadOf(memoList), service.Now());
}

}  // namespace orlisk
