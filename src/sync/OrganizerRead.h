// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer side of a sync, read from a download: its records grouped into memos, and the
// folder name of each category.
//
// Records the base pairs together stay one memo, in the base's order (a record two pairings
// name goes with the first); a pairing with records gone is listed with those there, as parts
// missing, and one with none there is no memo. Other records titled as the upload titles parts
// ("Trip  2 of 3") are grouped by category, title and count. Every other record is a memo of its
// own. A memo whose parts are not all there once each (a part missing, or a number twice) is
// listed with every part that is there, in the order of their numbers, and partsMissing:
// nothing of it is lost, and it is never taken for the whole memo.

#include <map>
#include <string>
#include <vector>

#include "archive/MemoArchive.h"
#include "sync/SyncState.h"

namespace orlisk::sync {

// A memo's 8-bit title (without part numbers) and its whole 8-bit body, all parts in order.
struct MemoText {
  std::string title8;
  std::string body8;

  bool operator==(const MemoText&) const = default;
};

struct OrganizerReading {
  // Memos in the order of their first record ID; archived is false for every one.
  OrganizerSide side;
  // The texts of side.memos, one for each.
  std::vector<MemoText> texts;
};

// categoryNames: the 8-bit names by category number 0-7, as CategoryTable gives them; a number
// not there has no name.
[[nodiscard]] OrganizerReading ReadOrganizer(const MemoDownload& download,
                                             const std::map<int, std::string>& categoryNames,
                                             bool tagTableCut, const SyncBase& base);

// The folder name of each category 0-7: its name made safe as the export makes it ("Category N"
// when it has none). A name that would be hidden (a leading '.') gets '_' for its dot, since a
// sync passes hidden folders over; and each category keeps a folder of its own: a name that is
// another's on a folder that ignores case or normalises Unicode gets " (2)", " (3)" ..., the
// lower number keeping the plain name.
[[nodiscard]] std::map<int, std::string> CategoryFolderNames(
    const std::map<int, std::string>& categoryNames);

}  // namespace orlisk::sync
