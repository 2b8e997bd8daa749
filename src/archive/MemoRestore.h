// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Restore: archived memos back onto the organizer, each exactly once. A restore first
// downloads the organizer's list, then stores only the chosen memos whose content (category,
// title and body) the organizer does not hold now, each as the record it was: title, body and
// category number as archived, a part of a split memo as that part. A restore cut off at any
// point and started again finds what reached the organizer by its content, so no memo is
// stored twice. A memo is stored only when the organizer's whole list shows it absent: an
// organizer that lists only part of what it holds (more tags than the table's 256) gets
// nothing. Needs an open link session; opens and closes none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveService.h"
#include "link/CategoryTable.h"
#include "link/LinkCore.h"
#include "link/LinkSessions.h"
#include "link/MemoUpload.h"

namespace orlisk {

struct RestoreResult {
  // How it ended: done, or failed
  //   as the organizer's list failed (RefreshMemoList: its kind and reason) when it could not
  //     be had;
  //   as Partial when the organizer's list could not be read whole, so what it holds is not
  //     known: nothing was stored (listCut tells a list the organizer cut from one that a failed
  //     read ended);
  //   as Archive (NotSentMessage) when the archive could not be read: nothing was stored;
  //   as StoreRecord failed when a memo was not stored: the rest was not sent.
  Status outcome;
  int restored = 0;       // memos stored
  int alreadyThere = 0;   // chosen memos the organizer holds already
  int notRestorable = 0;  // chosen memos that are no organizer record (too long, no such category)
  int notFound = 0;       // chosen ids that name no archived memo (removed meanwhile)
  // With a Partial outcome: the organizer holds more tags than its list gives (tagsHeld of
  // them), rather than a read of the list failing.
  bool listCut = false;
  int tagsHeld = 0;
  // The organizer's list was read whole: any failure came after, while storing.
  bool listed = false;
  // With an Archive outcome: the archive could not be read, and nothing was stored.
  bool archiveFailed = false;
  // Category names (8-bit) of restored memos that no category carries now: those memos went to
  // the category with their number.
  std::vector<std::string> missingCategoryNames;
};

class MemoRestore {
 public:
  // Progress counts the memos stored of those to store.
  MemoRestore(LinkCore core, LinkSessions& sessions, CategoryTable& categories, MemoUpload& upload)
      : core_(core), sessions_(sessions), categories_(categories), upload_(upload) {}

  // Restores the archived memos ids (an id given twice is one memo); with all, every memo
  // present at the archive's last complete listing (IdsListedLast) that the organizer does not
  // hold: its latest version, never an older one or a memo gone by then. password (8-bit, may
  // be empty) unlocks a locked organizer for the download. The download is archived, but as one
  // that marks nothing gone and keeps the last listing: an organizer that lost its memos would
  // otherwise make them gone, and a second restore --all would find nothing to bring back.
  [[nodiscard]] RestoreResult RestoreMemos(ArchiveService& archive, const std::vector<int64_t>& ids,
                                           bool all, std::string_view password);

 private:
  LinkCore core_;
  LinkSessions& sessions_;
  CategoryTable& categories_;
  MemoUpload& upload_;
};

}  // namespace orlisk
