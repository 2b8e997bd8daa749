// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace orlisk::sync {
namespace {

// Opens or creates a lock file, checks that it is a regular file and takes an flock on it without
// waiting. The open descriptor carries the lock, so it has one owner at a time: TakeAt hands it to
// a FileLock, and moves pass it on.
Failure Fail(const std::filesystem::path& shownAs, std::string_view why) {
  return {ErrorKind::Folder, shownAs.string() + ": " + std::string(why)};
}

}  // namespace

Result<FileLock> FileLock::Take(const std::filesystem::path& lockFile, std::string_view what) {
  return TakeAt(AT_FDCWD, lockFile.string(), lockFile, what);
}

Result<FileLock> FileLock::TakeAt(int folderFd, std::string_view name,
                                  const std::filesystem::path& shownAs, std::string_view what) {
  // O_NONBLOCK: a FIFO put in its place must not keep the open waiting.
  const int fd = openat(folderFd, std::string(name).c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    // O_NOFOLLOW gives ELOOP when the name itself is a link.
    return Fail(shownAs, errno == ELOOP ? "is a link" : std::strerror(errno));
  }
  // Owned from here on, so each early return below closes fd.
  FileLock lock(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    return Fail(shownAs, std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return Fail(shownAs, "is not a regular file");
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return Fail(shownAs, "another sync is using " + std::string(what));
    }
    // A signal's interruption (EINTR) is no refusal: the loop tries again.
    if (errno != EINTR) {
      return Fail(shownAs, std::strerror(errno));
    }
  }
  return lock;
}

// The source is left at -1, so its destructor does not close the descriptor passed on.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // A lock already held is let go before the other's is taken over.
    if (fd_ >= 0) {
      close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    close(fd_);  // closing the only descriptor of the open file lets the lock go
  }
}

}  // namespace orlisk::sync
