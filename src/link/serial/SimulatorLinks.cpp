// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/serial/SimulatorLinks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace orlisk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t LinksOffered = 64;
// Entries looked at in the folder: more than any user runs simulators.
constexpr std::size_t EntriesRead = 1024;
// Two paths and their line ends; an announcement is never longer.
constexpr std::size_t NoticeLimit = 8192;

bool IsProcessId(std::string_view name) {
  return !name.empty() && name.size() <= 10 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where link leads, or nothing when it is no symlink.
std::optional<std::string> LinkTarget(const std::string& link) {
  std::array<char, 4096> target{};
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
  if (n <= 0) {
    return std::nullopt;
  }
  return std::string(target.data(), static_cast<std::size_t>(n));
}

// The link a notice names, when its simulator still holds it and the link still leads to its
// terminal.
std::optional<std::string> LiveLink(const fs::path& notice) {
  const int fd = ::open(notice.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat info {};
  // A lock this process can take is held by nobody: the simulator is gone.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text(NoticeLimit, '\0');
  std::size_t size = 0;
  for (ssize_t got;
       size < text.size() && (got = ::read(fd, text.data() + size, text.size() - size)) > 0;) {
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text.resize(size);
  const std::size_t first = text.find('\n');
  const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
  if (second == std::string::npos) {
    return std::nullopt;
  }
  const std::string link = text.substr(0, first);
  const std::string terminal = text.substr(first + 1, second - first - 1);
  if (link.empty() || link[0] != '/' || terminal.empty() || LinkTarget(link) != terminal) {
    return std::nullopt;  // pointed elsewhere since, say by another simulator on that path
  }
  return link;
}

}  // namespace

fs::path SimulatorLinkFolder(const char* runtimeFolder) {
  if (runtimeFolder == nullptr || runtimeFolder[0] != '/') {
    return {};
  }
  return fs::path(runtimeFolder) / "orlisk-sim";
}

std::vector<std::string> ListSimulatorLinks(const fs::path& folder) {
  std::vector<std::string> links;
  if (folder.empty()) {
    return links;
  }
  std::error_code error;
  std::size_t seen = 0;
  for (fs::directory_iterator it(folder, error), end;
       !error && it != end && seen < EntriesRead && links.size() < LinksOffered;
       it.increment(error), ++seen) {
    if (!IsProcessId(it->path().filename().string())) {
      continue;  // a notice being written, or nothing of the simulator's
    }
    if (std::optional<std::string> link = LiveLink(it->path())) {
      links.push_back(std::move(*link));
    }
  }
  std::sort(links.begin(), links.end());
  links.erase(std::unique(links.begin(), links.end()), links.end());
  return links;
}

SimulatorLinkNotice::~SimulatorLinkNotice() {
  Withdraw();
}

Status SimulatorLinkNotice::Announce(const fs::path& folder, const std::string& link,
                                     const std::string& terminal) {
  Withdraw();
  const auto failed = [](const fs::path& what) {
    return Failure{ErrorKind::Internal, what.string() + ": " + std::strerror(errno)};
  };
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failed(folder);
  }
  const std::string pid = std::to_string(::getpid());
  // Locked before it gets its name, so that no chooser ever sees it unlocked while it lives.
  const fs::path written = folder / ("." + pid + ".new");
  const int fd =
      ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return failed(written);
  }
  const std::string text = link + "\n" + terminal + "\n";
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    const Failure failure = failed(written);
    ::unlink(written.c_str());
    ::close(fd);
    return failure;
  }
  const fs::path file = folder / pid;
  if (::rename(written.c_str(), file.c_str()) != 0) {
    const Failure failure = failed(file);
    ::unlink(written.c_str());
    ::close(fd);
    return failure;
  }
  file_ = file;
  fd_ = fd;
  return {};
}

void SimulatorLinkNotice::Withdraw() {
  if (fd_ < 0) {
    return;
  }
  // Removed while still locked: no chooser sees it as a simulator's that is gone.
  ::unlink(file_.c_str());
  ::close(fd_);
  fd_ = -1;
  file_.clear();
}

}  // namespace orlisk
