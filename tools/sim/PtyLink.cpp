// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/PtyLink.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace orlisk::sim {

// Makes a pseudo-terminal with a symlink to its slave side, and takes both down again. Open clears
// an old link first, then opens, unlocks and sets up the pair, and makes the new symlink last, so
// the path appears only once the line is ready. The destructor removes the link and closes the
// descriptors that are not -1, which also covers an Open that stopped halfway.
PtyLink::~PtyLink() {
  RemoveLink();
  if (slave_ >= 0) {
    ::close(slave_);
  }
  if (master_ >= 0) {
    ::close(master_);
  }
}

Status PtyLink::Open(const std::string& linkPath) {
  struct stat existing {};
  // lstat looks at the link itself, so a symlink whose target is gone is still found and replaced.
  if (::lstat(linkPath.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      return Failure{ErrorKind::Internal,
                     "link " + linkPath + ": exists and is not a symlink; not replacing it"};
    }
    if (::unlink(linkPath.c_str()) != 0) {
      return WithErrno("link " + linkPath + ": cannot remove the old link");
    }
  }

  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    return WithErrno("pseudo-terminal: cannot open one");
  }
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    return WithErrno("pseudo-terminal: cannot unlock");
  }
  std::array<char, 128> name{};
  if (::ptsname_r(master_, name.data(), name.size()) != 0) {
    return WithErrno("pseudo-terminal: cannot name");
  }
  slaveName_ = name.data();
  slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    return WithErrno("pseudo-terminal: cannot open " + slaveName_);
  }
  // Raw on the slave side, which is where a terminal's settings live; the program sets its
  // own when it opens the port, and no echo or line editing may touch frames before that.
  termios raw{};
  if (::tcgetattr(slave_, &raw) != 0) {
    return WithErrno("pseudo-terminal: cannot read the settings");
  }
  ::cfmakeraw(&raw);
  if (::tcsetattr(slave_, TCSANOW, &raw) != 0) {
    return WithErrno("pseudo-terminal: cannot set raw mode");
  }
  const int flags = ::fcntl(master_, F_GETFL);
  if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return WithErrno("pseudo-terminal: cannot make it non-blocking");
  }
  if (::symlink(slaveName_.c_str(), linkPath.c_str()) != 0) {
    return WithErrno("link " + linkPath + ": cannot make it");
  }
  // Set only after symlink succeeded, so RemoveLink leaves the path alone when Open failed
  // earlier.
  linkPath_ = linkPath;
  return {};
}

void PtyLink::RemoveLink() {
  if (linkPath_.empty()) {
    return;
  }
  // readlink adds no terminating zero, so the comparison takes exactly n bytes.
  std::array<char, 256> target{};
  const ssize_t n = ::readlink(linkPath_.c_str(), target.data(), target.size() - 1);
  if (n > 0 && std::string(target.data(), static_cast<std::size_t>(n)) == slaveName_) {
    ::unlink(linkPath_.c_str());
  }
  // Cleared so that a second call, such as the destructor's, does nothing.
  linkPath_.clear();
}

}  // namespace orlisk::sim
