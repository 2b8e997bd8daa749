// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <algorithm>
#include <charconv>

#include "cli/OrganizerList.h"
#include "link/Records.h"

namespace orlisk::cli {

std::optional<int32_t> RecordId(std::string_view text) {
  int32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id < 0) {
    return std::nullopt;
  }
  return id;
}

// Downloads the tag list, unlocking when it has to; ExitDone or the status reported.
int RefreshTags(Invocation& run, ViveZir& link) {
  if (link.memoList.RefreshTagList(run.Password()) >= 0) {
    return ExitDone;
  }
  return run.Refused(link, "the memo list was not read");
}

// The code the organizer refused the last call with, read without showing its message;
// nullopt when the call was lost on the line. Only right after the call that failed.
std::optional<int32_t> RefusalCode(const ViveZir& link) {
  int32_t reserved = 0;
  int32_t response = 0;
  if (CallLibrary(link.core.library.TOPS_GetUnexpectedResponse, &reserved, &response) != 1) {
    return std::nullopt;
  }
  return response;
}

// How much of what it holds a cut list shows: "the organizer lists only 256 of its 262
// entries (224 memos listed, up to 6 more not)". Deleted records keep their entries.
std::string CutListText(const MemoListCache& list) {
  const TagTable& tags = list.Tags();
  int listed = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(tags.count); ++k) {
    listed += tags.At(k).state != DeletedState ? 1 : 0;
  }
  return "the organizer lists only part of what it holds: " + std::to_string(tags.count) +
         " of its " + std::to_string(list.TagsHeld()) + " entries (" + std::to_string(listed) +
         " memos listed, up to " + std::to_string(list.TagsHeld() - tags.count) + " more not)";
}

// The memos of the last download whose read failed, if any: how the walk ended.
std::optional<std::string> WalkCutShort(const ViveZir& link) {
  const MemoCache& cache = link.memoList.Cache();
  const auto read = std::count_if(cache.entries.begin(), cache.entries.end(),
                                  [](const MemoCacheEntry& entry) { return entry.read; });
  if (static_cast<std::size_t>(read) == cache.entries.size()) {
    return std::nullopt;
  }
  return std::to_string(read) + " of " + std::to_string(cache.count) + " memos";
}

// A download whose walk a failed read ended: one line on why, and its status. Only right
// after the download, while the organizer's code is still kept.
int WalkFailure(Invocation& run, const ViveZir& link, const std::string& got) {
  const std::optional<int32_t> response = RefusalCode(link);
  if (!response) {
    return run.Fail(ExitUnreachable, "the organizer stopped answering after " + got);
  }
  return run.RefusedWith(response, "the organizer gave " + got);
}

std::string_view TitleOf(const MemoCacheEntry& entry) {
  const auto length = std::min<std::size_t>(static_cast<uint16_t>(GetLE16(entry.titleLength, 0)),
                                            entry.title.size());
  return {reinterpret_cast<const char*>(entry.title.data()), length};
}

std::string_view BodyOf(const MemoCacheEntry& entry) {
  const auto length =
      std::min<std::size_t>(static_cast<uint16_t>(GetLE16(entry.bodyLength, 0)), entry.body.size());
  return {reinterpret_cast<const char*>(entry.body.data()), length};
}

}  // namespace orlisk::cli
