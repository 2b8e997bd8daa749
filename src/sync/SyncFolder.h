// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The folder side of a sync: the folder's files as the planner sees them, and every write a
// sync does to the folder. Nothing is followed out of the folder: symbolic links are never
// opened, and every path is relative to the folder's own descriptor. A file is only ever old or
// new: it is written to a temporary file beside it, synced, and renamed into place, and the
// folder is synced after. Failures are ErrorKind::Folder, with the path and the system's word.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/SyncRecords.h"
#include "base/Result.h"
#include "sync/ContentHash.h"
#include "sync/FileLock.h"
#include "sync/SyncState.h"

namespace orlisk::sync {

// The marker file that ties a folder to an archive's sync state, and the lock file of a sync.
inline constexpr std::string_view MarkerName = ".orlisk-sync";
inline constexpr std::string_view LockName = ".orlisk-sync.lock";

// A new marker token: 32 hex digits from the system's random source.
[[nodiscard]] std::string NewToken();

// The changedNs of the stamp of a file changed shortly (3 s) before a scan read it: a change in
// the same tick of the file system's clock leaves its times as they were, so no later stat
// matches this and the next scan reads the file again.
inline constexpr std::int64_t UnsettledChange = 0;

// What a scan found, each list in the order of its paths.
struct FolderScan {
  FolderSide side;
  // Every readable regular file's stamp, for the next scan.
  std::vector<FileStamp> stamps;
  // Hidden folders and files passed over without being listed (the marker, the lock, .git ...).
  std::size_t hiddenSkipped = 0;
};

class SyncFolder {
 public:
  // Opens the folder at path, created (with mode 0700) when create is set and it is missing while
  // its parent is there. A failure when it cannot be opened or is no folder.
  [[nodiscard]] static Result<std::unique_ptr<SyncFolder>> Open(const std::filesystem::path& path,
                                                                bool create);
  ~SyncFolder();
  SyncFolder(const SyncFolder&) = delete;
  SyncFolder& operator=(const SyncFolder&) = delete;

  // The folder's absolute path, as opened.
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

  // Takes the folder's lock (LockName), without waiting; held until this is destroyed, and let
  // go by the system when the process dies. A failure when another sync holds it.
  [[nodiscard]] Status Lock();

  // The marker is the text "orlisk-sync 1\n" and a token of NewToken's form and "\n". The token
  // the marker holds; nullopt when there is no marker. A marker that cannot be read or says
  // anything else is a failure.
  [[nodiscard]] Result<std::optional<std::string>> ReadMarker();
  // Writes the marker, as every file is written; a token not of NewToken's form is refused
  // (ErrorKind::Internal: the caller's fault, not the folder's).
  [[nodiscard]] Status WriteMarker(std::string_view token);

  // Lists the folder: files `CATEGORY/TITLE.txt` one folder deep, and anything else as the
  // planner wants it reported (a file at the top, the files of folders up to 4 levels below a
  // category folder, a folder deeper still as itself, links, FIFOs). Hidden entries (a name
  // starting with '.') are passed over and counted. A file whose stamp is in before unchanged
  // keeps that hash unread; every other regular file is read and hashed. A link, a FIFO, a
  // device, a file larger than the longest memo's file (4 MiB) or one that cannot be read is
  // listed unreadable. While the lock is held, the temporary files of a killed sync are removed.
  // A failure when the top or a category folder cannot be listed, or past 1,000,000 entries in
  // all: a folder's files must never look deleted because they were not seen.
  [[nodiscard]] Result<FolderScan> Scan(const std::vector<FileStamp>& before);

  // Paths are relative: NAME at the top or FOLDER/NAME, no "." or ".." in them; any other path
  // is a failure. No link is followed on the way, the folder's own or the file's.

  // The bytes of the regular file at path, bounded as a scan bounds them.
  [[nodiscard]] Result<std::string> Read(const std::string& path);
  // Writes bytes to path, its category folder made (0700) when missing. A new file has mode
  // 0600; a file replaced keeps its mode. mustBeNew: a failure when a file is already there, so a
  // new file never replaces one that appeared meanwhile. On a failure the file is as it was.
  [[nodiscard]] Status Write(const std::string& path, std::string_view bytes, bool mustBeNew);
  // Renames from to to, the target's folder made when missing and the source's category folder
  // removed when left empty; never over another file, though a rename that changes only the
  // case of the name works on a folder that ignores case (by way of a hidden name beside it,
  // `.orlisk-move-` and digits: a rename to another name of the same file does nothing).
  [[nodiscard]] Status Move(const std::string& from, const std::string& to);
  // Deletes the file at path (relative); a category folder left empty is removed as well.
  [[nodiscard]] Status Remove(const std::string& path);

 private:
  SyncFolder(std::filesystem::path path, int descriptor);
  std::filesystem::path path_;
  int descriptor_ = -1;
  std::optional<FileLock> lock_;
};

}  // namespace orlisk::sync
