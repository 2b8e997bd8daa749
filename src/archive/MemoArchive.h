// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The archive of the organizer's memos on the PC: one SQLite file that every download fills.
//
// Results and failures: Open hands back the archive or, when it cannot be used, a failure that
// names the file and says why. A damaged, unreadable or newer file is left exactly
// as it is: the program goes on without archiving until the user acts. Every other call that
// can fail returns a Result (a Status) with the reason in its failure.
//
// What it keeps: an archived memo is one organizer record as downloaded, its exact 8-bit bytes
// (category number, title, body), its category's name when it was last seen, the record ID it
// had then, when it was first and last seen, and whether it was on the organizer at the last
// download that found it or at the last complete one. A memo is its content: category, title
// and body. Seen again unchanged, it is the same archived memo; changed under the same record
// ID, the earlier version stays as a memo of its own. Only Remove deletes anything.
//
// Two processes may use one file at once: writes wait (bounded) for each other and each unit
// of work is one transaction. Calls block on the file; none talks to the organizer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

struct sqlite3;

namespace orlisk {

// One memo as a download read it. Text is the organizer's 8-bit bytes.
struct DownloadedMemo {
  int32_t recordId = 0;
  uint8_t category = 0;
  std::string title;
  std::string body;
  std::string categoryName;
};

// A download: the memos read, and whether every listed memo was read (no read failed).
struct MemoDownload {
  std::vector<DownloadedMemo> memos;
  bool complete = false;
};

// What archiving one download did.
struct ArchiveSummary {
  int archived = 0;  // memos of the download
  int added = 0;     // of those, new to the archive
  int gone = 0;      // memos marked as no longer on the organizer
};

// Times are seconds since 1970 (UTC).
struct ArchivedMemo {
  int64_t id = 0;  // the archive's own number, stable for the memo's life
  uint8_t category = 0;
  std::string title;  // 8-bit, as downloaded
  std::string body;
  std::string categoryName;
  int32_t recordId = 0;
  int64_t firstSeen = 0;
  int64_t lastSeen = 0;
  bool onOrganizer = false;
  std::optional<int64_t> goneSince;  // when a complete download first missed it
  bool operator==(const ArchivedMemo&) const = default;
};

// The order of a listing.
enum class ArchiveOrder { Title, Category, LastSeen, OnOrganizer };

// A listing's filter and order. query empty: every memo. Otherwise words over title and body,
// diacritics ignored; a word ending in * matches as a prefix; "quoted words" match as a phrase.
struct ArchiveQuery {
  std::string query;  // UTF-8
  ArchiveOrder order = ArchiveOrder::LastSeen;
  bool descending = true;
};

class MemoArchive {
 public:
  // The newest schema this program writes.
  static constexpr int SchemaVersion = 3;

  // Opens (or creates, with its folder) the archive at path, brings an older schema up to date
  // and checks the file. A failure naming the file and why when it cannot be used.
  [[nodiscard]] static Result<std::unique_ptr<MemoArchive>> Open(const std::filesystem::path& path);
  // An archive that lives in memory only, for tests and tools.
  [[nodiscard]] static std::unique_ptr<MemoArchive> OpenInMemory();

  // $XDG_DATA_HOME/Orlisk/archive.sqlite, ~/.local/share/Orlisk/archive.sqlite without it.
  [[nodiscard]] static std::filesystem::path DefaultPath();

  MemoArchive(const MemoArchive&) = delete;
  MemoArchive& operator=(const MemoArchive&) = delete;
  ~MemoArchive();

  // Archives a download in one transaction at time now. A complete download marks the memos it
  // did not find as gone; an incomplete one marks nothing gone. A failure when the file refused.
  [[nodiscard]] Result<ArchiveSummary> ArchiveDownload(const MemoDownload& download, int64_t now);

  // Archived memos matching query in its order, from offset, at most limit of them; bodies are
  // left empty (Memo gives the whole memo). A search that cannot be done is a failure.
  [[nodiscard]] Result<std::vector<ArchivedMemo>> List(const ArchiveQuery& query, int64_t offset,
                                                       int64_t limit);
  // How many memos List would give in all; 0 when they cannot be counted.
  [[nodiscard]] int64_t Count(const ArchiveQuery& query);
  // The whole memo; nullopt when there is none with this id, a failure when it cannot be read.
  [[nodiscard]] Result<std::optional<ArchivedMemo>> Memo(int64_t id);
  // Every memo, whole, in the order of their ids; a failure when any cannot be read.
  [[nodiscard]] Result<std::vector<ArchivedMemo>> All();

  // The ids of the memos present at the last complete download, each as that download found
  // it: neither an older version nor a memo gone by then. Kept until the next complete one.
  [[nodiscard]] Result<std::vector<int64_t>> IdsListedLast();

  // The ids of the memos not on the organizer at the last download that looked.
  [[nodiscard]] Result<std::vector<int64_t>> IdsNotOnOrganizer();

  // The memo with this content; nullopt when it is not archived, a failure when the file cannot
  // be read.
  [[nodiscard]] Result<std::optional<int64_t>> Find(uint8_t category, std::string_view title,
                                                    std::string_view body);

  // Deletes the memos, in one transaction; the only way anything leaves the archive.
  [[nodiscard]] Status Remove(const std::vector<int64_t>& ids);

  // Takes memos kept elsewhere (an import), in one transaction. A memo whose content is
  // archived already merges into it (the earliest first sighting, the latest last one and what
  // that sighting saw); a new one keeps its id when that id is free.
  [[nodiscard]] Status Merge(const std::vector<ArchivedMemo>& memos);

  // Brings the index of words up to date with the memos archived since it last was, in one
  // transaction. Archiving leaves that to here, to be done when nobody waits (a search does it
  // first when it is still to do). A failure when the file refused.
  [[nodiscard]] Status CatchUpIndex();

 private:
  explicit MemoArchive(sqlite3* db);
  [[nodiscard]] Status Prepare();
  // Within a complete download's transaction: its memos become the last listing.
  [[nodiscard]] Status KeepListing();
  // What failed, and SQLite's word on why.
  [[nodiscard]] Failure Fail(std::string_view what) const;
  // The ids of the memos an FTS expression matches, in order. Kept until the file changes.
  [[nodiscard]] const std::vector<int64_t>& MatchingIds(const std::string& expression);
  // A page of a search with many matches, through the order's index.
  [[nodiscard]] Result<std::vector<ArchivedMemo>> ListByWalk(const ArchiveQuery& query,
                                                             const std::vector<int64_t>& ids,
                                                             int64_t offset, int64_t limit);
  // Before a search: the memos not yet indexed are indexed.
  [[nodiscard]] Status IndexBeforeSearch();

  sqlite3* db_;
  // The last search's matches, for its listing and its count.
  struct Matching {
    std::string expression;
    int64_t dataVersion = -1;  // changes committed by another process
    int64_t changes = -1;      // changes made here
    std::vector<int64_t> ids;
  } matching_;
};

// The organizer's 8-bit text as UTF-8.
[[nodiscard]] std::string OrganizerTextToUtf8(std::string_view bytes);

}  // namespace orlisk
