// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The keys of every subcommand's --json, named once: the same thing has the same key in every
// subcommand's document, and the man page's JSON OUTPUT lists JsonVocabulary(). A subcommand
// writes through JsonOut, which takes a key only from here.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/JsonWriter.h"

namespace orlisk::cli {

struct JsonKey {
  std::string_view name;
  std::string_view meaning;       // for the man page
  std::string_view replacedBy{};  // a key kept for the scripts that read it: read this instead
};

namespace json {

// A memo, on the organizer or in the archive.
inline constexpr JsonKey RecordId{"recordId", "the organizer's record ID of a memo (of a part)"};
inline constexpr JsonKey ArchiveId{"archiveId",
                                   "the archive's number of a memo (restore takes it)"};
inline constexpr JsonKey Category{"category", "the category's number, 0 to 7"};
inline constexpr JsonKey CategoryName{"categoryName", "the organizer's name of the category"};
inline constexpr JsonKey Title{"title", "the memo's title"};
inline constexpr JsonKey Body{"body", "the memo's text"};
inline constexpr JsonKey BodyLength{"bodyLength", "the body's length in organizer characters"};
inline constexpr JsonKey FirstSeen{"firstSeen",
                                   "when the archive first saw it (UTC, ISO 8601, or null)"};
inline constexpr JsonKey LastSeen{"lastSeen", "when a download last saw it (as firstSeen)"};
inline constexpr JsonKey OnOrganizer{"onOrganizer",
                                     "true while the last download saw it on the organizer"};
inline constexpr JsonKey GoneSince{"goneSince",
                                   "when a download first missed it (as firstSeen); null: on"};
// Kept beside the keys that replace them, for the scripts written before them.
inline constexpr JsonKey Id{"id", "as recordId", "recordId"};
inline constexpr JsonKey Name{"name", "as categoryName", "categoryName"};
inline constexpr JsonKey Length{"length", "as bodyLength", "bodyLength"};

// What a subcommand did.
inline constexpr JsonKey RecordIds{"recordIds", "record IDs, in order (a memo's parts)"};
inline constexpr JsonKey Parts{"parts", "how many parts the memo makes"};
inline constexpr JsonKey ChangedCharacters{"changedCharacters",
                                           "characters changed for the organizer's character set"};
inline constexpr JsonKey Deleted{"deleted", "the record IDs the organizer deleted"};
inline constexpr JsonKey NotDeleted{"notDeleted",
                                    "the memos not deleted: {recordId, reason, why} each"};
inline constexpr JsonKey Archived{"archived", "how many memos were archived"};
inline constexpr JsonKey New{"new", "how many of them the archive did not hold"};
inline constexpr JsonKey Gone{"gone", "how many archived memos were marked gone"};
inline constexpr JsonKey Complete{
    "complete", "whether the organizer's list was read whole (else none is marked gone)"};
inline constexpr JsonKey Restored{"restored", "how many memos were stored"};
inline constexpr JsonKey AlreadyThere{"alreadyThere", "how many were there already"};
inline constexpr JsonKey NotRestorable{
    "notRestorable", "how many are no record the organizer can hold, and were not sent"};
inline constexpr JsonKey MissingCategoryNames{
    "missingCategoryNames",
    "category names the organizer no longer has: their memos went to the category's number"};
inline constexpr JsonKey Exported{"exported", "how many memos were written"};
inline constexpr JsonKey Imported{"imported", "how many memos the archive did not hold"};
inline constexpr JsonKey Merged{"merged", "how many had their first or last sighting taken in"};
inline constexpr JsonKey Folder{"folder", "the folder, as given"};
inline constexpr JsonKey DryRun{"dryRun", "true when nothing was done, only planned"};
inline constexpr JsonKey Paired{"paired", "true when memos and files were paired afresh"};
inline constexpr JsonKey Planned{"planned", "the steps planned, a line each"};
inline constexpr JsonKey Done{"done", "the steps done, a line each, in order"};
inline constexpr JsonKey LeftAlone{"leftAlone",
                                   "what was left alone: {path, recordIds, reason, why} each"};
inline constexpr JsonKey Refusals{"refused", "the guards that stopped it: {reason, why} each"};
inline constexpr JsonKey Conflicts{"conflicts", "how many memos are left as conflicts"};
inline constexpr JsonKey Outcome{
    "outcome",
    "done, conflict, or what stopped it: guarded, folder, archive, partial, unreachable, "
    "locked, refused, noRoom, stopped"};
inline constexpr JsonKey Path{"path", "a file's path in the folder"};
inline constexpr JsonKey Reason{"reason", "why, as one fixed word for scripts"};
inline constexpr JsonKey Why{"why", "why, as a sentence for people"};

}  // namespace json

// Every key above, in that order.
[[nodiscard]] const std::vector<JsonKey>& JsonVocabulary();

// A JSON document whose keys come from the vocabulary only.
class JsonOut : public JsonWriter {
 public:
  void Key(const JsonKey& key) { JsonWriter::Key(key.name); }
  void Count(std::size_t count) { Number(static_cast<int64_t>(count)); }
  // Bytes that may not be UTF-8, such as a file's name: each byte that begins no UTF-8
  // character becomes U+FFFD, so that the document stays JSON.
  void AnyText(std::string_view bytes);
};

}  // namespace orlisk::cli
