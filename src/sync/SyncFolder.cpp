// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/SyncFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <unordered_map>
#include <utility>

#include "base/Descriptor.h"
#include "link/Records.h"

namespace orlisk::sync {
namespace {

namespace fs = std::filesystem;

// Write's temporary files: hidden, so no scan lists them, and removed by a scan under the lock.
constexpr std::string_view TempPrefix = ".orlisk-tmp-";
// A case-only rename's stop on the way: never removed, it holds the only copy of a file.
constexpr std::string_view MovePrefix = ".orlisk-move-";
// Random hex digits in either name; a clash is tried again a few times.
constexpr std::size_t TempDigits = 12;
constexpr int TempAttempts = 16;

constexpr std::string_view MarkerFirstLine = "orlisk-sync 1";
constexpr std::size_t TokenDigits = 32;
constexpr std::size_t MarkerLimit = 4096;

constexpr std::size_t ReadChunk = 64 * 1024;
constexpr int ReadAttempts = 3;

// A file that is no part of a memo: larger than the longest memo (every part full, each
// Windows-1252 byte 3 bytes of UTF-8).
constexpr std::size_t FileLimit = 4 * 1024 * 1024;
static_assert(FileLimit >= 3 * static_cast<std::size_t>(MemoPartLength) * tag_entry::TableCapacity);

// Folders below a category folder walked (so their files are reported), and the entries of a
// whole scan: past these a scan fails rather than show a folder's files as deleted.
constexpr int DeeperLevels = 4;
constexpr std::size_t EntryLimit = 1'000'000;

// A file changed this shortly before it was read may change again within the same tick of the
// file system's clock (2 s on FAT) without its times moving: its stamp is not to be trusted.
constexpr std::int64_t SettleNs = 3'000'000'000;

Failure Fail(const fs::path& shownAs, std::string_view why) {
  return {ErrorKind::Folder, shownAs.string() + ": " + std::string(why)};
}

std::string WhyOpen(int error) {
  switch (error) {
    case ELOOP:
      return "is a link";
    case ENOTDIR:
      return "is not a folder";
    default:
      return std::strerror(error);
  }
}

std::string RandomHex(std::size_t digits) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::random_device random;
  std::string text;
  while (text.size() < digits) {
    auto bits = random();
    for (int i = 0; i < 8 && text.size() < digits; ++i, bits >>= 4) {
      text += Hex[bits & 0xF];
    }
  }
  return text;
}

// A path inside the folder: NAME at its top or FOLDER/NAME, nothing that leaves it.
struct Place {
  std::string folder;  // empty: the top
  std::string name;
};

bool IsName(std::string_view part) {
  return !part.empty() && part != "." && part != ".." && part.find('\0') == std::string_view::npos;
}

std::optional<Place> PlaceOf(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    if (!IsName(path)) {
      return std::nullopt;
    }
    return Place{{}, std::string(path)};
  }
  const std::string_view folder = path.substr(0, slash);
  const std::string_view name = path.substr(slash + 1);
  if (!IsName(folder) || !IsName(name) || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  return Place{std::string(folder), std::string(name)};
}

std::int64_t Ns(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp StampOf(const std::string& path, const struct stat& info) {
  return {.path = path,
          .size = static_cast<std::int64_t>(info.st_size),
          .modifiedNs = Ns(info.st_mtim),
          .changedNs = Ns(info.st_ctim),
          .inode = static_cast<std::uint64_t>(info.st_ino),
          .hash = {}};
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.size == b.size && a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs &&
         a.inode == b.inode;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file's bytes, read whole, never through a link, never opening anything else (a
// FIFO would wait for a writer, a device may act on an open).
struct FileRead {
  bool ok = false;
  int error = 0;  // errno of the first look at it; ENOENT: it is not there
  std::string why;
  std::string bytes;
  struct stat info {};
};

FileRead ReadRegular(int dir, const std::string& name, std::size_t limit) {
  FileRead read;
  if (fstatat(dir, name.c_str(), &read.info, AT_SYMLINK_NOFOLLOW) != 0) {
    read.error = errno;
    read.why = std::strerror(errno);
    return read;
  }
  if (S_ISLNK(read.info.st_mode)) {
    read.why = "is a link";
    return read;
  }
  if (!S_ISREG(read.info.st_mode)) {
    read.why = "is not a regular file";
    return read;
  }
  const Descriptor fd(
      openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Ok()) {
    read.why = WhyOpen(errno);
    return read;
  }
  // A file written while it is read is read again; its stamp is the one before the read, so a
  // change that lands after it is seen by the next scan.
  for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
    if (fstat(fd.Get(), &read.info) != 0) {
      read.why = std::strerror(errno);
      return read;
    }
    if (!S_ISREG(read.info.st_mode)) {
      read.why = "is not a regular file";
      return read;
    }
    if (static_cast<std::uintmax_t>(read.info.st_size) > limit) {
      read.why = "is larger than " + std::to_string(limit) + " bytes";
      return read;
    }
    read.bytes.clear();
    read.bytes.reserve(static_cast<std::size_t>(read.info.st_size));
    off_t at = 0;
    for (;;) {
      char block[ReadChunk];
      const ssize_t got = pread(fd.Get(), block, sizeof block, at);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        read.why = std::strerror(errno);
        return read;
      }
      if (got == 0) {
        break;
      }
      read.bytes.append(block, static_cast<std::size_t>(got));
      at += got;
      if (read.bytes.size() > limit) {
        read.why = "is larger than " + std::to_string(limit) + " bytes";
        return read;
      }
    }
    struct stat after {};
    if (fstat(fd.Get(), &after) != 0) {
      read.why = std::strerror(errno);
      return read;
    }
    if (SameStamp(StampOf({}, read.info), StampOf({}, after)) &&
        read.bytes.size() == static_cast<std::size_t>(read.info.st_size)) {
      read.ok = true;
      return read;
    }
  }
  read.why = "changed while it was read";
  return read;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Renames without replacing anything: 0, or the errno (EEXIST: a file is at to). Where the file
// system cannot refuse a replacement in the rename itself, a hard link can.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return errno;
  }
  if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) {
    return errno;
  }
  return unlinkat(fromDir, from.c_str(), 0) == 0 ? 0 : errno;
}

// A name of prefix and random digits not in dir; empty when none was found.
std::string FreeName(int dir, std::string_view prefix) {
  for (int attempt = 0; attempt < TempAttempts; ++attempt) {
    std::string name = std::string(prefix) + RandomHex(TempDigits);
    struct stat info {};
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      return name;
    }
  }
  return {};
}

// Writes bytes to name in dir by way of a temporary file, as the header says; shownAs is the
// file's path in a failure.
Status WriteIn(int dir, const std::string& name, const fs::path& shownAs, std::string_view bytes,
               bool mustBeNew) {
  mode_t mode = 0600;
  if (struct stat old{}; !mustBeNew && fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;  // the file replaced keeps its permissions
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < TempAttempts && fd < 0; ++attempt) {
    temp = std::string(TempPrefix) + RandomHex(TempDigits);
    fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      return Fail(shownAs, std::string("no temporary file for it: ") + std::strerror(errno));
    }
  }
  if (fd < 0) {
    return Fail(shownAs, "no free name for a temporary file beside it");
  }
  Descriptor file(fd);
  // Until the rename the file is as it was; only the temporary file must go.
  const auto failed = [&](int error) {
    unlinkat(dir, temp.c_str(), 0);
    return Fail(shownAs, error == EEXIST ? "a file is already there" : std::strerror(error));
  };
  if (fchmod(file.Get(), mode) != 0 || !WriteAll(file.Get(), bytes) || fsync(file.Get()) != 0 ||
      !file.Close()) {
    return failed(errno);
  }
  if (mustBeNew) {
    if (const int error = RenameNoReplace(dir, temp, dir, name); error != 0) {
      return failed(error);
    }
  } else if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    return failed(errno);
  }
  if (fsync(dir) != 0) {
    return Fail(shownAs, std::strerror(errno));
  }
  return {};
}

bool ValidToken(std::string_view token) {
  return token.size() == TokenDigits && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

struct CloseListing {
  void operator()(DIR* listing) const { closedir(listing); }
};

// One walk of the folder. Level 0 is the top, 1 a category folder, then the deeper folders.
class Walk {
 public:
  Walk(const fs::path& root, bool removeTemps, const std::vector<FileStamp>& before)
      : root_(root), removeTemps_(removeTemps) {
    for (const FileStamp& stamp : before) {
      before_.emplace(stamp.path, &stamp);
    }
  }

  // Lists the folder open as fd (taken over), its entries' paths starting with prefix.
  Status Folder(int fd, const std::string& prefix, int level) {
    DIR* const listing = fdopendir(fd);
    if (listing == nullptr) {
      const int error = errno;
      close(fd);
      return Fail(Shown(prefix), std::strerror(error));
    }
    const std::unique_ptr<DIR, CloseListing> owned(listing);
    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(listing);
      if (entry == nullptr) {
        if (errno != 0) {
          return Fail(Shown(prefix), std::strerror(errno));
        }
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      if (++entries_ > EntryLimit) {
        return Fail(root_, "holds more than " + std::to_string(EntryLimit) +
                               " entries, more than a sync walks");
      }
      names.emplace_back(name);
    }
    const int dir = dirfd(listing);
    for (const std::string& name : names) {
      if (const Status status = Entry(dir, prefix, name, level); !status) {
        return status;
      }
    }
    return {};
  }

  FolderScan scan;

 private:
  fs::path Shown(const std::string& path) const { return path.empty() ? root_ : root_ / path; }

  void Unreadable(const std::string& path) {
    scan.side.files.push_back({.path = path,
                               .hash = {},
                               .readable = false,
                               .archived = false,
                               .sentTitle = {},
                               .sentHash = {}});
  }

  Status Entry(int dir, const std::string& prefix, const std::string& name, int level) {
    struct stat info {};
    if (name.front() == '.') {
      // A killed sync's temporary file: nothing else can own it while the lock is held.
      if (removeTemps_ && level <= 1 && name.starts_with(TempPrefix) &&
          fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
          unlinkat(dir, name.c_str(), 0) == 0) {
        return {};
      }
      ++scan.hiddenSkipped;
      return {};
    }
    const std::string path = prefix + name;
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) {
        return {};  // gone since it was listed
      }
      Unreadable(path);
      return {};
    }
    if (S_ISDIR(info.st_mode)) {
      if (level > DeeperLevels) {
        Unreadable(path);  // too deep to walk: reported as it is
        return {};
      }
      const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        const int error = errno;
        if (error == ENOENT) {
          return {};
        }
        // A category folder's files are memos: one that cannot be listed must not look as if
        // they were deleted. A deeper folder's files are only reported.
        if (level == 0 && error != ELOOP && error != ENOTDIR) {
          return Fail(Shown(path), std::strerror(error));
        }
        Unreadable(path);
        return {};
      }
      return Folder(sub, path + "/", level + 1);
    }
    if (!S_ISREG(info.st_mode)) {
      Unreadable(path);  // a link, a FIFO, a socket, a device
      return {};
    }
    if (const auto found = before_.find(path);
        found != before_.end() && SameStamp(*found->second, StampOf(path, info))) {
      scan.side.files.push_back({.path = path,
                                 .hash = found->second->hash,
                                 .readable = true,
                                 .archived = false,
                                 .sentTitle = {},
                                 .sentHash = {}});
      scan.stamps.push_back(*found->second);
      return {};
    }
    FileRead read = ReadRegular(dir, name, FileLimit);
    if (!read.ok) {
      if (read.error != ENOENT) {
        Unreadable(path);
      }
      return {};
    }
    FileStamp stamp = StampOf(path, read.info);
    stamp.hash = HashOf(read.bytes);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (std::max(stamp.modifiedNs, stamp.changedNs) > Ns(now) - SettleNs) {
      stamp.changedNs = UnsettledChange;
    }
    scan.side.files.push_back({.path = path,
                               .hash = stamp.hash,
                               .readable = true,
                               .archived = false,
                               .sentTitle = {},
                               .sentHash = {}});
    scan.stamps.push_back(std::move(stamp));
    return {};
  }

  const fs::path& root_;
  bool removeTemps_;
  std::unordered_map<std::string_view, const FileStamp*> before_;
  std::size_t entries_ = 0;
};

}  // namespace

std::string NewToken() {
  return RandomHex(TokenDigits);
}

SyncFolder::SyncFolder(std::filesystem::path path, int descriptor)
    : path_(std::move(path)), descriptor_(descriptor) {}

SyncFolder::~SyncFolder() {
  lock_.reset();
  close(descriptor_);
}

Result<std::unique_ptr<SyncFolder>> SyncFolder::Open(const std::filesystem::path& path,
                                                     bool create) {
  std::error_code error;
  fs::path absolute = path.is_absolute() ? path : fs::absolute(path, error);
  if (error) {
    return Fail(path, error.message());
  }
  // A trailing slash would make the open follow a link in the last place.
  while (!absolute.has_filename() && absolute.has_relative_path()) {
    absolute = absolute.parent_path();
  }
  const auto openFolder = [&absolute] {
    return open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  };
  int fd = openFolder();
  if (fd < 0 && errno == ENOENT && create) {
    if (mkdir(absolute.c_str(), 0700) != 0 && errno != EEXIST) {
      return Fail(absolute, std::strerror(errno));
    }
    fd = openFolder();
  }
  if (fd < 0) {
    return Fail(absolute, WhyOpen(errno));
  }
  return std::unique_ptr<SyncFolder>(new SyncFolder(std::move(absolute), fd));
}

Status SyncFolder::Lock() {
  if (lock_) {
    return {};
  }
  Result<FileLock> taken = FileLock::TakeAt(descriptor_, LockName, path_ / LockName, "the folder");
  if (!taken) {
    return taken.Error();
  }
  lock_.emplace(std::move(taken).Value());
  return {};
}

Result<std::optional<std::string>> SyncFolder::ReadMarker() {
  const std::string name(MarkerName);
  const FileRead read = ReadRegular(descriptor_, name, MarkerLimit);
  if (!read.ok && read.error == ENOENT) {
    return std::optional<std::string>();
  }
  if (!read.ok) {
    return Fail(path_ / name, read.why);
  }
  const std::string_view text = read.bytes;
  const std::string_view first = std::string_view(MarkerFirstLine);
  if (text.size() == first.size() + 1 + TokenDigits + 1 && text.starts_with(first) &&
      text[first.size()] == '\n' && text.back() == '\n') {
    const std::string_view token = text.substr(first.size() + 1, TokenDigits);
    if (ValidToken(token)) {
      return std::optional<std::string>(token);
    }
  }
  return Fail(path_ / name, "is not a sync marker this version of Orlisk reads");
}

Status SyncFolder::WriteMarker(std::string_view token) {
  const std::string name(MarkerName);
  if (!ValidToken(token)) {
    return Failure{ErrorKind::Internal, "a sync marker's token is " + std::to_string(TokenDigits) +
                                            " hex digits, not \"" + std::string(token) + "\""};
  }
  const std::string text = std::string(MarkerFirstLine) + "\n" + std::string(token) + "\n";
  return WriteIn(descriptor_, name, path_ / name, text, false);
}

Result<FolderScan> SyncFolder::Scan(const std::vector<FileStamp>& before) {
  const int top = openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) {
    return Fail(path_, std::strerror(errno));
  }
  Walk walk(path_, lock_.has_value(), before);
  if (const Status status = walk.Folder(top, {}, 0); !status) {
    return status.Error();
  }
  const auto byPath = [](const auto& a, const auto& b) { return a.path < b.path; };
  std::sort(walk.scan.side.files.begin(), walk.scan.side.files.end(), byPath);
  std::sort(walk.scan.stamps.begin(), walk.scan.stamps.end(), byPath);
  return std::move(walk.scan);
}

namespace {

// The folder of a place, opened: the top, or a category folder (made when make is set and it is
// missing, the top synced so the new folder lasts).
Result<Descriptor> OpenFolderOf(int top, const fs::path& root, const Place& place, bool make) {
  if (place.folder.empty()) {
    Descriptor fd(openat(top, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Ok()) {
      return Fail(root, std::strerror(errno));
    }
    return fd;
  }
  const auto openFolder = [&] {
    return openat(top, place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  };
  int fd = openFolder();
  if (fd < 0 && errno == ENOENT && make) {
    if (mkdirat(top, place.folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return Fail(root / place.folder, std::strerror(errno));
    }
    if (fsync(top) != 0) {
      return Fail(root, std::strerror(errno));
    }
    fd = openFolder();
  }
  if (fd < 0) {
    return Fail(root / place.folder, WhyOpen(errno));
  }
  return Descriptor(fd);
}

Failure NotInside(const fs::path& root, const std::string& path) {
  return Fail(root, "\"" + path + "\" is not a path inside the folder");
}

// Removes a category folder that is left empty; one that still holds anything stays.
Status RemoveIfEmpty(int top, const fs::path& root, const std::string& folder) {
  if (folder.empty()) {
    return {};
  }
  if (unlinkat(top, folder.c_str(), AT_REMOVEDIR) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT) {
      return {};
    }
    return Fail(root / folder, std::strerror(errno));
  }
  if (fsync(top) != 0) {
    return Fail(root, std::strerror(errno));
  }
  return {};
}

}  // namespace

Result<std::string> SyncFolder::Read(const std::string& path) {
  const std::optional<Place> place = PlaceOf(path);
  if (!place) {
    return NotInside(path_, path);
  }
  Result<Descriptor> dir = OpenFolderOf(descriptor_, path_, *place, false);
  if (!dir) {
    return dir.Error();
  }
  FileRead read = ReadRegular(dir.Value().Get(), place->name, FileLimit);
  if (!read.ok) {
    return Fail(path_ / path, read.why);
  }
  return std::move(read.bytes);
}

Status SyncFolder::Write(const std::string& path, std::string_view bytes, bool mustBeNew) {
  const std::optional<Place> place = PlaceOf(path);
  if (!place) {
    return NotInside(path_, path);
  }
  Result<Descriptor> dir = OpenFolderOf(descriptor_, path_, *place, true);
  if (!dir) {
    return dir.Error();
  }
  return WriteIn(dir.Value().Get(), place->name, path_ / path, bytes, mustBeNew);
}

Status SyncFolder::Move(const std::string& from, const std::string& to) {
  const std::optional<Place> source = PlaceOf(from);
  const std::optional<Place> target = PlaceOf(to);
  if (!source || !target) {
    return NotInside(path_, source ? to : from);
  }
  Result<Descriptor> fromDir = OpenFolderOf(descriptor_, path_, *source, false);
  if (!fromDir) {
    return fromDir.Error();
  }
  Result<Descriptor> toDir = OpenFolderOf(descriptor_, path_, *target, true);
  if (!toDir) {
    return toDir.Error();
  }
  const int f = fromDir.Value().Get();
  const int t = toDir.Value().Get();
  const auto failed = [&](int error) {
    return Fail(path_ / from, "cannot be renamed to " + to + ": " +
                                  (error == EEXIST ? "a file is already there"
                                                   : std::string(std::strerror(error))));
  };
  int error = RenameNoReplace(f, source->name, t, target->name);
  if (error == EEXIST) {
    // On a folder that ignores case the target of a case-only rename is the file itself. A
    // rename between two names of one file does nothing, so it goes by way of a free name; the
    // second rename refuses if the target is another name of the file (a hard link).
    struct stat a {};
    struct stat b {};
    if (fstatat(f, source->name.c_str(), &a, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(t, target->name.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(a, b)) {
      return failed(EEXIST);
    }
    const std::string stop = FreeName(f, MovePrefix);
    if (stop.empty()) {
      return failed(EEXIST);
    }
    if (const int first = RenameNoReplace(f, source->name, f, stop); first != 0) {
      return failed(first);
    }
    error = RenameNoReplace(f, stop, t, target->name);
    if (error != 0 && RenameNoReplace(f, stop, f, source->name) != 0) {
      return Fail(path_ / from, "cannot be renamed to " + to + " and is left as " +
                                    (source->folder.empty() ? stop : source->folder + "/" + stop));
    }
  }
  if (error != 0) {
    return failed(error);
  }
  if (fsync(t) != 0 || fsync(f) != 0) {
    return Fail(path_ / to, std::strerror(errno));
  }
  if (source->folder != target->folder) {
    return RemoveIfEmpty(descriptor_, path_, source->folder);
  }
  return {};
}

Status SyncFolder::Remove(const std::string& path) {
  const std::optional<Place> place = PlaceOf(path);
  if (!place) {
    return NotInside(path_, path);
  }
  Result<Descriptor> dir = OpenFolderOf(descriptor_, path_, *place, false);
  if (!dir) {
    return dir.Error();
  }
  if (unlinkat(dir.Value().Get(), place->name.c_str(), 0) != 0 || fsync(dir.Value().Get()) != 0) {
    return Fail(path_ / path, std::strerror(errno));
  }
  return RemoveIfEmpty(descriptor_, path_, place->folder);
}

}  // namespace orlisk::sync
