// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The archive as a folder that people and tools can read: one UTF-8 text file per memo,
// CATEGORY/TITLE.txt, with names made safe, plus one index file holding everything the archive
// knows, so importing the folder into an empty archive and exporting again gives the same
// folder byte for byte. The format and its version: docs/archive-format.md.
//
// Neither follows a symbolic link, and export writes nothing outside the folder it is given.

#include <filesystem>
#include <string>
#include <string_view>

#include "archive/MemoArchive.h"

namespace orlisk {

// The index file's name in the folder, and the format version this program writes.
inline constexpr std::string_view ArchiveIndexName = "orlisk-archive.index";
inline constexpr int ArchiveFolderVersion = 1;
// What a memo without a title is called: its file's name, and how the window lists it.
inline constexpr std::string_view UntitledName = "Untitled";

// What an export or an import did: the number of memos, or why nothing was done.
struct FolderResult {
  bool ok = false;
  int memos = 0;              // exported, or listed in the index imported
  MergeSummary merge;         // of an import: what the archive did with them
  std::string problem;        // names the file or folder and says why
  bool archiveFault = false;  // the problem is the archive's own: it cannot be read or written
};

// Writes every archived memo into folder, which must be missing or empty (its parent must
// exist), one memo at a time, as one read of the archive. On failure the files written so far
// stay (the index then cut short); nothing else is touched.
[[nodiscard]] FolderResult ExportArchive(MemoArchive& archive, const std::filesystem::path& folder);

// Reads a folder that ExportArchive wrote into the archive, in one transaction, the index a line
// at a time. Anything else (no index, another format or a newer version, a listed file missing,
// a link or not a regular file, a body longer than the organizer can hold, a time outside 1970
// to 9999) is refused with the reason, and the archive is left as it was.
[[nodiscard]] FolderResult ImportArchive(MemoArchive& archive, const std::filesystem::path& folder);
// What an import did with the memos, "2 imported, 1 already there, 0 merged", as the command
// line and the window say it.
[[nodiscard]] std::string ImportSummary(const MergeSummary& merge);

// A file or folder name for text (UTF-8): no '/', no control characters, not "." or "..",
// not empty (fallback), at most limit bytes cut at a character's start.
[[nodiscard]] std::string SafeFileName(std::string_view text, std::string_view fallback,
                                       std::size_t limit);

}  // namespace orlisk
