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
// ID, the earlier version stays as a memo of its own. Only Remove deletes a memo.
//
// It also keeps what the sync needs of each synced folder (archive/SyncRecords.h): the state
// and the file stamps, each replaced whole by its store, and every file version a sync has
// seen, which stays even when its folder is forgotten.
//
// Two processes may use one file at once: writes wait (bounded) for each other and each unit
// of work is one transaction. Calls block on the file; none talks to the organizer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/SyncRecords.h"
#include "base/Result.h"

struct sqlite3;

namespace orlisk {

class StatementCache;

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

// The times an archived memo can be seen at: from 1970 to the last second of the year 9999, the
// years a date is printed with. An import refuses others; a listing shows them as unknown.
inline constexpr int64_t LatestArchiveTime = 253402300799;
[[nodiscard]] inline bool IsArchiveTime(int64_t seconds) {
  return seconds >= 0 && seconds <= LatestArchiveTime;
}

// What a merge did with the memos it took.
struct MergeSummary {
  int added = 0;      // new to the archive
  int merged = 0;     // held already; this copy's sightings changed it
  int unchanged = 0;  // held already, with nothing this copy adds
};

// A walk hands each memo to this as it reads it; false ends the walk.
using MemoVisitor = std::function<bool(const ArchivedMemo&)>;
// A merge asks this for its memos one at a time: true with memo filled, false when there are no
// more, or a failure (its reason as it stands), which takes nothing in.
using MemoSource = std::function<Result<bool>(ArchivedMemo& memo)>;

// The order of a listing.
enum class ArchiveOrder { Title, Category, LastSeen, OnOrganizer };

// A listing's filter and order. query empty: every memo. Otherwise words over title and body,
// diacritics ignored; a word ending in * matches as a prefix; "quoted words" match as a phrase.
// A search has at most 256 characters and 16 words (letters and digits between other marks),
// a prefix at least 3 letters; the archive does none past these or past a bound of its work.
struct ArchiveQuery {
  std::string query;  // UTF-8
  ArchiveOrder order = ArchiveOrder::LastSeen;
  bool descending = true;
};

// The reason of a search within those bounds that stopped at the bound of its work.
inline constexpr std::string_view SearchTooBroad =
    "the search takes too much work: use longer or fewer words";

class MemoArchive {
 public:
  // The newest schema this program writes.
  static constexpr int SchemaVersion = 4;
  // Memo numbers run from 1 to here: what a JSON reader holds exactly (2^53 - 1), and far
  // enough below the end of int64 that one past the highest is always a number.
  static constexpr int64_t MaxMemoId = (int64_t{1} << 53) - 1;

  // Opens (or creates, with its folder) the archive at path and brings an older schema up to
  // date. A failure naming the file and why when it cannot be used; when the file turns out not
  // to be readable, the failure says what a check of it found. Opening does not read the whole
  // file: Check does, when asked.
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
  // A failure, with the reason, when query is past a search's bounds (see ArchiveQuery).
  [[nodiscard]] static Status CheckSearch(std::string_view query);
  // How many memos List would give in all; 0 when they cannot be counted.
  [[nodiscard]] int64_t Count(const ArchiveQuery& query);
  // The whole memo; nullopt when there is none with this id, a failure when it cannot be read.
  [[nodiscard]] Result<std::optional<ArchivedMemo>> Memo(int64_t id);
  // Every memo, whole, in the order of their ids; a failure when any cannot be read.
  [[nodiscard]] Result<std::vector<ArchivedMemo>> All();

  // Every memo matching query, in its order, handed to visit as it is read (bodies only
  // withBodies). The walk is one read transaction: what is written or removed meanwhile, here or
  // by another process, is not seen, and no memo is seen twice. It reads a page at a time, so
  // what it holds does not grow with the archive. A failure when the archive cannot be read or
  // the search cannot be done; visit ending the walk is no failure.
  [[nodiscard]] Status Walk(const ArchiveQuery& query, bool withBodies, const MemoVisitor& visit);
  // Every memo, whole, in the order of their ids, walked as Walk does: first counted is told how
  // many there are (in the same read; false ends the walk), then visit is given each.
  [[nodiscard]] Status WalkAll(const std::function<bool(int64_t count)>& counted,
                               const MemoVisitor& visit);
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
  // that sighting saw); a new one keeps its id when that id is free, and id 0 asks for one. An
  // id outside 1 to MaxMemoId is refused with the memo it came with, and nothing is taken.
  [[nodiscard]] Result<MergeSummary> Merge(const std::vector<ArchivedMemo>& memos);
  // As Merge, with the memos asked of next one at a time, so they need not all be held at once.
  [[nodiscard]] Result<MergeSummary> MergeFrom(const MemoSource& next);

  // The state of the folder synced under token (its marker file's), nullopt when this archive
  // has synced no folder under it.
  [[nodiscard]] Result<std::optional<SyncFolderState>> SyncFolder(std::string_view token);
  // The token of the folder this archive last synced at folderPath, whose marker may be gone
  // (a folder not mounted); nullopt when it synced none there.
  [[nodiscard]] Result<std::optional<std::string>> SyncTokenOfPath(std::string_view folderPath);
  // Replaces the state of the folder token (its path, pairings and pending deletes) in one
  // transaction; a token not known yet is added.
  [[nodiscard]] Status StoreSyncFolder(std::string_view token, const SyncFolderState& state);
  // Forgets the folder token: its state and its file stamps. Kept file versions stay.
  [[nodiscard]] Status ForgetSyncFolder(std::string_view token);
  // The stamps of the folder's files as last hashed, in the order of their paths (bytewise), and
  // their replacement (one transaction; two stamps of one path are refused, and nothing stored).
  [[nodiscard]] Result<std::vector<FileStamp>> SyncFileStamps(std::string_view token);
  [[nodiscard]] Status StoreSyncFileStamps(std::string_view token,
                                           const std::vector<FileStamp>& stamps);
  // Keeps the bytes of each version whose hash is not kept yet, in one transaction, seen at now.
  [[nodiscard]] Status KeepFileVersions(const std::vector<FileVersion>& versions, int64_t now);
  // The bytes kept under hash; nullopt when none are.
  [[nodiscard]] Result<std::optional<std::string>> KeptFileVersion(std::string_view hash);
  // Which of hashes are kept, as a set of them (sorted, each once).
  [[nodiscard]] Result<std::vector<std::string>> KeptFileHashes(
      const std::vector<std::string>& hashes);

  // Reads every page of the file and cross-checks each index against its table: a failure
  // with what was found ("is damaged: ...") when the file is not sound. Takes a while on a large
  // archive (it reads the whole file), so it is done when asked, not at each open.
  [[nodiscard]] Status Check();

  // Brings the index of words up to date with the memos archived since it last was, in one
  // transaction. Archiving leaves that to here, to be done when nobody waits (a search does it
  // first when it is still to do). A failure when the file refused.
  [[nodiscard]] Status CatchUpIndex();

 private:
  explicit MemoArchive(sqlite3* db);
  [[nodiscard]] Status Prepare();
  // The file's schema version and how many things its schema holds.
  struct FileState {
    int64_t version = 0;
    int64_t tables = 0;
  };
  [[nodiscard]] Result<FileState> ReadFileState();
  // A failure when the file is not an archive this program can use.
  [[nodiscard]] static Status Usable(const FileState& state);
  // Keeps a write-ahead log (in memory: no change).
  [[nodiscard]] bool SetJournal();
  // A number for a new memo: next when it is within 1 to MaxMemoId, else the lowest free one.
  [[nodiscard]] Result<int64_t> FreeId(int64_t next);
  // A number for a new memo: one past the highest, or the lowest free one.
  [[nodiscard]] Result<int64_t> NextId();
  // Within a complete download's transaction: its memos become the last listing.
  [[nodiscard]] Status KeepListing();
  // The ids a query of one id column gives, in its order.
  [[nodiscard]] Result<std::vector<int64_t>> Ids(const char* sql);
  // What failed, and SQLite's word on why.
  [[nodiscard]] Failure Fail(std::string_view what) const;
  // The ids of the memos an FTS expression matches, in order. Kept until the file changes.
  [[nodiscard]] Result<const std::vector<int64_t>*> MatchingIds(const std::string& expression);
  // True when the matches of expression are kept from before and the file has not changed.
  [[nodiscard]] bool MatchesKept(const std::string& expression);
  // The first page of a search that most memos match, through the order's index, each memo
  // looked up in the index of words; nullopt when the matches are too few or too thin for it.
  [[nodiscard]] Result<std::optional<std::vector<ArchivedMemo>>> FirstPageByProbe(
      const ArchiveQuery& query, const std::string& expression, int64_t limit);
  // A page of a search with many matches, through the order's index.
  [[nodiscard]] Result<std::vector<ArchivedMemo>> ListByWalk(const ArchiveQuery& query,
                                                             const std::vector<int64_t>& ids,
                                                             int64_t offset, int64_t limit);
  // The memos of ids (in order) in the query's order through the order's index, the first
  // offset of them left out, each handed to visit until it gives false.
  [[nodiscard]] Status WalkMatching(const ArchiveQuery& query, const std::vector<int64_t>& ids,
                                    bool withBodies, int64_t offset, const MemoVisitor& visit);
  // The pages of a walk, in one read transaction: first gives the first page, next the one
  // after the key (?2) and id (?3) of the last row read (column 10; textKey: a text).
  struct WalkSql {
    std::string count;  // empty: nothing to count
    std::string first;
    std::string next;
    std::string expression;  // ?1 when not empty
    bool textKey = false;
  };
  [[nodiscard]] Status WalkPages(const WalkSql& sql, bool withBodies,
                                 const std::function<bool(int64_t count)>& counted,
                                 const MemoVisitor& visit);
  // Before a search: the memos not yet indexed are indexed.
  [[nodiscard]] Status IndexBeforeSearch();

  sqlite3* db_;
  // The statements of this connection, prepared once; finalized before it closes.
  std::unique_ptr<StatementCache> statements_;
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
