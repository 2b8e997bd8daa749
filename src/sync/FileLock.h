// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// One sync at a time: an advisory lock (flock) on a lock file, taken without waiting and held
// while the FileLock lives. The system lets it go when the process dies, however it dies, so a
// killed sync never keeps the next one out. Two opens of the lock file conflict even within one
// process, as two syncs of the same folder or archive must.

#include <filesystem>
#include <string_view>

#include "base/Result.h"

namespace orlisk::sync {

class FileLock {
 public:
  // Locks lockFile (created with mode 0600 when missing; never through a link). what names what
  // the lock guards, as the failure shows it: "the folder", "the archive". A failure
  // (ErrorKind::Folder) when another sync holds it or the file cannot be opened.
  [[nodiscard]] static Result<FileLock> Take(const std::filesystem::path& lockFile,
                                             std::string_view what);
  // The same for the file name inside the folder open as folderFd; shownAs is its path in the
  // failure's text.
  [[nodiscard]] static Result<FileLock> TakeAt(int folderFd, std::string_view name,
                                               const std::filesystem::path& shownAs,
                                               std::string_view what);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace orlisk::sync
