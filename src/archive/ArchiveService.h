// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The archive as a service of the program: the panels and the command line ask it for the
// archive when they need it, and it is opened once, at the first ask. When it cannot be used,
// Archive() is nullptr and Problem() names the file and says why; the program goes on without
// archiving, and nothing is moved or replaced.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/MemoArchive.h"
#include "link/MemoListCache.h"

namespace orlisk {

class ArchiveService {
 public:
  virtual ~ArchiveService() = default;
  // The archive, or nullptr when there is none to use.
  [[nodiscard]] virtual MemoArchive* Archive() = 0;
  // Why Archive() is nullptr; empty when the program runs without one by choice.
  [[nodiscard]] virtual std::string Problem() const = 0;
  // Now, in seconds since 1970 (UTC), as archived sightings are dated.
  [[nodiscard]] virtual int64_t Now() const = 0;
  // The file whose lock keeps a second sync off this archive; empty for an archive that no
  // other process can open.
  [[nodiscard]] virtual std::filesystem::path SyncLockPath() const { return {}; }
};

// Archives nothing: for parts of the program built without an archive.
[[nodiscard]] ArchiveService& NoArchive();

// The archive in a file, opened at the first ask; a failed open is not tried again.
class FileArchiveService : public ArchiveService {
 public:
  explicit FileArchiveService(std::filesystem::path path = MemoArchive::DefaultPath())
      : path_(std::move(path)) {}
  [[nodiscard]] MemoArchive* Archive() override;
  [[nodiscard]] std::string Problem() const override { return problem_; }
  [[nodiscard]] int64_t Now() const override;
  [[nodiscard]] std::filesystem::path SyncLockPath() const override {
    return path_.string() + ".sync-lock";
  }
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::unique_ptr<MemoArchive> archive_;
  bool tried_ = false;
  std::string problem_;
};

// The memos the last download of memoList read (entries not read are left out), and whether
// it read all it listed.
[[nodiscard]] MemoDownload DownloadOf(const MemoListCache& memoList);

// Why a download is not archived when the organizer did not give its category names.
inline constexpr std::string_view CategoriesNotRead =
    "the organizer's category names were not read";

// Archives the last download of memoList, when there is an archive. A failure when there is
// none (with the service's Problem), when the category names were not read (CategoriesNotRead),
// or when the archive refused.
Result<ArchiveSummary> ArchiveLastDownload(ArchiveService& service, const MemoListCache& memoList);

}  // namespace orlisk
