// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "import/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "base/ScopeExit.h"

namespace orlisk {

std::optional<std::vector<uint8_t>> ReadFileBytes(std::string_view path) {
  // Only a regular file has a length to read: opening a FIFO would wait for a writer (hence
  // O_NONBLOCK, which a regular file ignores), and a directory reports a length its reading
  // never gives. Close-on-exec, as every descriptor of the program.
  const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  const ScopeExit closeFile([fd] { ::close(fd); });
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    return std::nullopt;
  }
  try {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        return std::nullopt;  // failed, or shorter than it said
      }
      done += static_cast<std::size_t>(got);
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // a file larger than the memory left is one that cannot be read
  }
}

}  // namespace orlisk
