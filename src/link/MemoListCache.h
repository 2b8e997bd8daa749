// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The PC's copy of the organizer's memos: the tag list, every memo record read into a cache
// that the memo browser steps through, and the queue of deletion marks that goes to the
// organizer at the start of the next download. Every operation that talks to the organizer
// needs a link session that the caller opened; none opens or closes one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/CategoryTable.h"
#include "link/LinkCore.h"
#include "link/LinkSessions.h"
#include "link/Organizer.h"
#include "link/Records.h"

namespace orlisk {

// Codes of StepMemo.
inline constexpr int16_t NavAtLast = -9;
inline constexpr int16_t NavAtFirst = -8;
inline constexpr int16_t NavOnlyOne = -10;

// 256 entries as the library writes them, and how many of them count.
struct TagTable {
  TagTableBytes entries{};
  int16_t count = 0;
  [[nodiscard]] TagEntry At(std::size_t k) const;
};

// The queue of deletion marks: entries 0 to count - 1 go with the next flush.
struct PendingTagList {
  TagTableBytes entries{};
  int16_t count = 0;
  bool dirty = false;
  [[nodiscard]] TagEntry At(std::size_t k) const;
  // Writes record id and state; bytes 4-5 stay zero.
  void Put(std::size_t k, TagEntry entry);
};

// One downloaded memo. The lengths are kept as the record's two bytes, low byte first, cut to
// what the fields hold. An entry whose read failed stays empty with read false: it stands for
// a memo of the tag list that the PC never saw, and it can never be marked.
struct MemoCacheEntry {
  bool read = false;  // the record was read into this entry
  uint8_t category = 0;
  std::array<uint8_t, 2> titleLength{};
  std::array<uint8_t, memo_record::TitleCapacity> title{};
  std::array<uint8_t, 2> bodyLength{};
  std::array<uint8_t, memo_record::BodyCapacity> body{};
  int16_t state = 0;     // the status GetRecord reported, not the tag's state
  int16_t tagIndex = 0;  // the TagTable entry the memo was read from
  int32_t recordId = 0;  // that entry's record ID, which a mark of this memo names
  std::string categoryName;
};

// The downloaded memos; position -1 stands before the first, otherwise the index last
// stepped to (which may lie outside the list).
struct MemoCache {
  std::vector<MemoCacheEntry> entries;
  int16_t count = 0;
  int16_t position = 0;
};

// What StepMemo hands back for the memo stepped to; left as handed in when the position lies
// outside the list. Text is 8-bit.
struct SteppedMemo {
  std::string title;
  std::string body;  // line feeds as CR LF
  int32_t state = 0;
  std::string categoryName;
  int16_t position = 0;  // 1-based
  bool read = false;     // the memo was read; one that was not cannot be marked
};

class MemoListCache {
 public:
  // Organizer errors are read and shown through sessions; names come from categories.
  MemoListCache(LinkCore core, LinkSessions& sessions, CategoryTable& categories);

  // Empties the queue of deletion marks; the first step of start-up.
  void ResetPendingTags();

  // Sends the queued marks, then downloads the tag list and every memo it lists. password
  // (8-bit, empty when none is set) unlocks a locked organizer, once a refresh. Returns the
  // memo count, or fails
  //   as Unreachable (StoppedAnsweringDetail) when a call before the walk got no answer: the
  //     cache, its position and the queued marks then stay as they were;
  //   with the kind of the organizer's refusal (KindOfResponse: Locked when it stayed locked)
  //     and LockedMessage, which is what the window says of it, when it refused the marks as
  //     locked or the tag list.
  // Organizer errors with a message have been shown; a read that fails during the walk ends it
  // without one.
  [[nodiscard]] Result<int16_t> RefreshMemoList(std::string_view password);
  // As RefreshMemoList, but only the tag list is downloaded: no record is read and the cache
  // is left as it was. Returns the number of memos the tags stand for, or fails as it does.
  [[nodiscard]] Result<int16_t> RefreshTagList(std::string_view password);

  // The index into Tags() of the tag that stands for memo recordId (not in state 4), if any.
  [[nodiscard]] std::optional<std::size_t> FindTag(int32_t recordId) const;
  // Reads memo recordId into entry as a download keeps it (tag index from FindTag, -1 when
  // the tag list does not name it). Needs an open, unlocked session. Fails with the kind of the
  // refusal when the organizer gave no record: without a reason when its message has been
  // shown.
  [[nodiscard]] Status ReadMemo(int32_t recordId, MemoCacheEntry& entry);

  // Moves to the next (forward) or previous memo and fills memo from it. Returns NavAtLast,
  // NavAtFirst, NavOnlyOne or 0.
  int16_t StepMemo(bool forward, SteppedMemo& memo);

  // Marks the memo at the current position for deletion at the next refresh, under the record
  // ID it was read with. False when it cannot be marked: no memo there, a memo whose read
  // failed, or the queue is full.
  [[nodiscard]] bool MarkForDeletion();
  // Marks memo recordId, as the last tag list names it, for deletion at the next refresh; for
  // callers that know the memo by its ID rather than by a position in the cache. False when
  // the tag list does not name it or the queue is full.
  [[nodiscard]] bool MarkForDeletion(int32_t recordId);
  // Withdraws the mark of the memo at the current position, if it has one.
  void UnmarkForDeletion();

  [[nodiscard]] const TagTable& Tags() const { return tags_; }
  [[nodiscard]] const PendingTagList& Pending() const { return pending_; }
  [[nodiscard]] const MemoCache& Cache() const { return cache_; }
  // True when the last RefreshMemoList downloaded the tag list and read every memo it listed;
  // false after one that did not (the cache then holds empty entries, or is from before), and
  // before the first.
  [[nodiscard]] bool LastDownloadComplete() const { return complete_; }
  // True when the last tag list (of either refresh) named more tags than the table holds:
  // only the first 256 are in Tags(), so a memo the organizer holds may be missing from it,
  // and the list is never the whole organizer.
  [[nodiscard]] bool TagListCut() const { return tagsCut_; }
  // How many tags the organizer said it holds at the last tag list (deleted records' tags
  // included); Tags().count when the list was not cut.
  [[nodiscard]] int16_t TagsHeld() const { return tagsHeld_; }
  // How the queued marks went at the last refresh: Ok when the organizer took them, or none
  // were queued; else the kind of its refusal (the marks stay queued), without a reason when
  // the organizer's message has been shown.
  [[nodiscard]] const Status& MarksSent() const { return marksSent_; }
  // True when the last refresh read the category table; false when the organizer refused it
  // or the line lost it, and the names are then left from before (empty before the first).
  [[nodiscard]] bool CategoriesRead() const { return categoriesRead_; }

 private:
  enum class Flush { Sent, Kept, Locked, LineFailed };
  [[nodiscard]] Result<int16_t> Refresh(std::string_view password, bool readRecords);
  [[nodiscard]] Flush FlushMarks();
  [[nodiscard]] bool QueueMark(int32_t recordId);
  [[nodiscard]] bool FetchTags(std::string_view password);
  [[nodiscard]] int16_t ReadMemos();
  void Keep(MemoCacheEntry& entry, int16_t tagIndex, int32_t recordId, int32_t status);
  [[nodiscard]] MemoCacheEntry* Current();

  LinkCore core_;
  LinkSessions& sessions_;
  CategoryTable& categories_;
  TagTable tags_;
  PendingTagList pending_;
  MemoCache cache_;
  MemoRecord record_{};
  bool complete_ = false;
  bool tagsCut_ = false;  // the organizer listed more tags than the table holds
  int16_t tagsHeld_ = 0;
  bool categoriesRead_ = false;
  Status marksSent_;
};

}  // namespace orlisk
