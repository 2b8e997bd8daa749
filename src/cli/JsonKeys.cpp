// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/JsonKeys.h"

#include "base/Utf8.h"
#include "cli/CliText.h"

namespace orlisk::cli {

// Gathers the JSON keys into one list and lets bytes of doubtful encoding into a document. The
// list is written out by hand, so a key added to the header must be added here too, at the same
// place, or the vocabulary lacks it.
const std::vector<JsonKey>& JsonVocabulary() {
  using namespace json;
  // Built at the first call; later calls return the same vector.
  static const std::vector<JsonKey> keys = {
      RecordId,
      ArchiveId,
      Category,
      CategoryName,
      Title,
      Body,
      BodyLength,
      FirstSeen,
      LastSeen,
      OnOrganizer,
      GoneSince,
      Id,
      Name,
      Length,
      RecordIds,
      Parts,
      ChangedCharacters,
      Deleted,
      NotDeleted,
      Archived,
      New,
      Gone,
      Complete,
      Restored,
      AlreadyThere,
      NotRestorable,
      MissingCategoryNames,
      Exported,
      Imported,
      Merged,
      Folder,
      DryRun,
      Paired,
      Planned,
      Done,
      LeftAlone,
      Refusals,
      Conflicts,
      Outcome,
      Path,
      Reason,
      Why,
  };
  return keys;
}

void JsonOut::AnyText(std::string_view bytes) {
  String(ToUtf8(FromUtf8(bytes)));
}

}  // namespace orlisk::cli
