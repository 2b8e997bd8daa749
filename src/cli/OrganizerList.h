// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer's memo list as the subcommands read it: record IDs given on the command line,
// the tag list, a walk that ended early and a list cut short.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Invocation.h"
#include "link/ViveZir.h"

namespace orlisk::cli {

// A record ID as given on the command line; nullopt for anything but a number of 0 or more.
std::optional<int32_t> RecordId(std::string_view text);

// Downloads the tag list, unlocking when it has to; ExitDone or the status reported.
int RefreshTags(Invocation& run, ViveZir& link);

// The code the organizer refused the last call with, read without showing its message;
// nullopt when the call was lost on the line. Only right after the call that failed.
std::optional<int32_t> RefusalCode(const ViveZir& link);

// How much of what it holds a cut list shows: "the organizer lists only 256 of its 262
// entries (224 memos listed, up to 6 more not)". Deleted records keep their entries.
std::string CutListText(const MemoListCache& list);

// The memos of the last download whose read failed, if any: how the walk ended.
std::optional<std::string> WalkCutShort(const ViveZir& link);

// A download whose walk a failed read ended: one line on why, and its status. Only right
// after the download, while the organizer's code is still kept.
int WalkFailure(Invocation& run, const ViveZir& link, const std::string& got);

// A memo's title and body as stored, within what its entry holds.
std::string_view TitleOf(const MemoCacheEntry& entry);
std::string_view BodyOf(const MemoCacheEntry& entry);

}  // namespace orlisk::cli
