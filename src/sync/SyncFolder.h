// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The folder side of a sync: the folder's files as the planner sees them, and every write a
// sync does to the folder. Nothing is followed out of the folder: symbolic links are never
// opened, and every path is relative to the folder's own descriptor. A file is only ever old or
// new: it is written to a temporary file beside it, synced, and renamed into place, and the
// folder is synced after. Failures are ErrorKind::Folder, with the path and the system's word.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/SyncRecords.h"
#include "base/Result.h"
#include "sync/ContentHash.h"
#include "sync/SyncState.h"

namespace orlisk::sync {

// The marker file that ties a folder to an archive's sync state, and the lock file of a sync.
inline constexpr std::string_view MarkerName = ".orlisk-sync";
inline constexpr std::string_view LockName = ".orlisk-sync.lock";

// A new marker token: 32 hex digits from the system's random source.
[[nodiscard]] std::string NewToken();

// What a scan found.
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

  // The token the marker holds; nullopt when there is no marker.
  [[nodiscard]] Result<std::optional<std::string>> ReadMarker();
  // Writes the marker, as every file is written.
  [[nodiscard]] Status WriteMarker(std::string_view token);

  // Lists the folder: files `CATEGORY/TITLE.txt` one folder deep, and anything else as the
  // planner wants it reported (a file at the top, deeper folders' files, links, FIFOs). Hidden
  // entries (a name starting with '.') are passed over and counted. A file whose stamp is in
  // before unchanged keeps that hash unread; every other regular file is read and hashed. A link,
  // a FIFO or a file that cannot be read is listed unreadable.
  [[nodiscard]] Result<FolderScan> Scan(const std::vector<FileStamp>& before);

  // The bytes of the regular file at path (relative), never through a link.
  [[nodiscard]] Result<std::string> Read(const std::string& path);
  // Writes bytes to path (relative), its category folder made when missing. mustBeNew: a failure
  // when a file is already there, so a new file never replaces one that appeared meanwhile.
  [[nodiscard]] Status Write(const std::string& path, std::string_view bytes, bool mustBeNew);
  // Renames from to to (both relative), the target's folder made when missing; never over
  // another file, though a rename that changes only the case of the name works on a folder
  // that ignores case.
  [[nodiscard]] Status Move(const std::string& from, const std::string& to);
  // Deletes the file at path (relative); a category folder left empty is removed as well.
  [[nodiscard]] Status Remove(const std::string& path);

 private:
  SyncFolder(std::filesystem::path path, int descriptor);
  std::filesystem::path path_;
  int descriptor_ = -1;
  int lock_ = -1;
};

}  // namespace orlisk::sync
