// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/FolderSync.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "archive/ArchiveService.h"
#include "link/MemoListCache.h"
#include "link/Records.h"
#include "sync/ContentHash.h"
#include "sync/FileLock.h"
#include "sync/MemoForms.h"
#include "sync/OrganizerRead.h"
#include "sync/SyncFolder.h"

namespace orlisk::sync {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTxt = ".txt";

// The title a memo file's name gives: its name without the folder and the ".txt".
std::string TitleOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.size() >= kTxt.size() ? name.substr(0, name.size() - kTxt.size()) : name;
}

std::string Ids(const std::vector<RecordId>& ids) {
  std::string text;
  for (const RecordId id : ids) {
    text += (text.empty() ? "#" : "+#") + std::to_string(id);
  }
  return text;
}

// The folder as an absolute path without "." and "..", links of its parents resolved, so one
// folder is known by one path.
fs::path FolderPath(const fs::path& folder) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(folder, error), error);
  return error ? fs::absolute(folder).lexically_normal() : path;
}

// A memo changed on both sides and left for the user, whether or not a copy could be written.
bool IsConflict(LeftAloneReason reason) {
  return reason == LeftAloneReason::Conflict || reason == LeftAloneReason::ConflictPending ||
         reason == LeftAloneReason::ConflictCopiesFull ||
         reason == LeftAloneReason::ConflictCopyNameTaken;
}

class SyncRun {
 public:
  SyncRun(ViveZir& link, MemoArchive& archive, const SyncRequest& request, SyncReport& report)
      : link_(link),
        archive_(archive),
        request_(request),
        report_(report),
        list_(link.core, link.sessions, link.categories) {}

  Status Run(const fs::path& archiveLock) {
    std::optional<FileLock> archiveLocked;
    if (!archiveLock.empty()) {
      Result<FileLock> locked = FileLock::Take(archiveLock, "the archive");
      if (!locked) {
        return locked.Error();
      }
      archiveLocked.emplace(std::move(locked.Value()));
    }
    if (Status folder = OpenFolder(); !folder) {
      return folder;
    }
    if (Status listed = ReadOrganizer(); !listed) {
      return listed;
    }
    if (Status scanned = ScanFolder(); !scanned) {
      return scanned;
    }
    SyncOptions options{
        .force = request_.force, .resync = resync_, .conflictStamp = request_.stamp};
    report_.plan = Reconcile(base_, organizer_.side, scan_.side, options);
    report_.paired = resync_;
    report_.conflicts = static_cast<std::size_t>(
        std::count_if(report_.plan.leftAlone.begin(), report_.plan.leftAlone.end(),
                      [](const LeftAlone& item) { return IsConflict(item.reason); }));
    if (!report_.plan.refusals.empty()) {
      return Failure{ErrorKind::Guarded, "nothing was synced: " + RefusalText()};
    }
    if (request_.dryRun) {
      return {};
    }
    if (Status tied = TieFolder(); !tied) {
      return tied;
    }
    for (const SyncStep& step : report_.plan.steps) {
      if (Status done = Carry(step); !done) {
        return done;
      }
    }
    if (Status deleted = DeletePending(); !deleted) {
      return deleted;
    }
    return KeepStamps();
  }

 private:
  // The folder opened and locked, and which sync state it has: its marker's, a first sync's,
  // or none the archive can trust (refused unless pairing afresh).
  Status OpenFolder() {
    const fs::path path = FolderPath(request_.folder);
    Result<std::optional<std::string>> known = archive_.SyncTokenOfPath(path.string());
    if (!known) {
      return known.Error();
    }
    std::error_code error;
    const bool there = fs::exists(path, error);
    if (!there && known.Value() && !request_.resync) {
      return Failure{ErrorKind::Guarded, "the folder " + path.string() +
                                             " is not there (not mounted?): nothing was synced; "
                                             "--resync pairs a new folder afresh"};
    }
    Result<std::unique_ptr<SyncFolder>> opened = SyncFolder::Open(path, !request_.dryRun);
    if (!opened) {
      if (!there && request_.dryRun) {
        return Failure{ErrorKind::Folder, "the folder " + path.string() + " is not there yet"};
      }
      return opened.Error();
    }
    folder_ = std::move(opened.Value());
    if (Status locked = folder_->Lock(); !locked) {
      return locked;
    }
    Result<std::optional<std::string>> marker = folder_->ReadMarker();
    if (!marker) {
      return marker.Error();
    }
    resync_ = request_.resync;
    if (marker.Value()) {
      token_ = *marker.Value();
      Result<std::optional<SyncFolderState>> state = archive_.SyncFolder(token_);
      if (!state) {
        return state.Error();
      }
      if (state.Value()) {
        state_ = std::move(*state.Value());
      } else if (!request_.resync) {
        return Failure{ErrorKind::Guarded,
                       "the folder was synced with another archive (its marker is not this "
                       "archive's): nothing was synced; --resync pairs it with this one afresh"};
      }
    } else if (known.Value()) {
      Result<std::optional<SyncFolderState>> state = archive_.SyncFolder(*known.Value());
      if (!state) {
        return state.Error();
      }
      // A sync cut off before its marker was written paired nothing: nothing to lose.
      const bool pairedBefore = state.Value() && !state.Value()->pairings.empty();
      if (pairedBefore && !request_.resync) {
        return Failure{ErrorKind::Guarded,
                       "the folder has lost the marker of its last sync (not mounted, or "
                       "another folder?): nothing was synced; --resync pairs it afresh"};
      }
      formerToken_ = *known.Value();
      token_ = NewToken();
      resync_ = true;
      newMarker_ = true;
    } else {
      token_ = NewToken();
      resync_ = true;
      newMarker_ = true;
    }
    state_.folderPath = path.string();
    base_.pairings = state_.pairings;
    return {};
  }

  Status ReadOrganizer() {
    if (Status listed = Download(); !listed) {
      return listed;
    }
    // Records a cut-off sync left to delete go first, so they are never taken for memos.
    if (!state_.pendingDeletes.empty() && !request_.dryRun) {
      bool marked = false;
      for (const PendingDelete& pending : state_.pendingDeletes) {
        if (Listed(pending) && list_.MarkForDeletion(static_cast<int32_t>(pending.recordId))) {
          marked = true;
        }
      }
      if (marked) {
        if (Status listed = Download(); !listed) {
          return listed;
        }
      }
      std::erase_if(state_.pendingDeletes,
                    [&](const PendingDelete& pending) { return !Listed(pending); });
      if (Status stored = archive_.StoreSyncFolder(token_, state_); !stored) {
        return stored;
      }
    }
    std::set<RecordId> pending;
    for (const PendingDelete& item : state_.pendingDeletes) {
      pending.insert(item.recordId);
    }
    std::erase_if(download_.memos, [&](const DownloadedMemo& memo) {
      return pending.contains(static_cast<RecordId>(memo.recordId));
    });
    std::map<int, std::string> names;
    for (uint8_t c = 0; c < CategoryCount; ++c) {
      names[c] = link_.categories.CategoryName(c);
    }
    organizer_ = sync::ReadOrganizer(download_, names, list_.TagListCut(), base_);
    for (std::size_t i = 0; i < organizer_.side.memos.size(); ++i) {
      OrganizerMemo& memo = organizer_.side.memos[i];
      memo.archived = true;  // the download was archived before anything is planned
      for (const RecordId id : memo.recordIds) {
        textOf_[id] = i;
      }
    }
    return {};
  }

  // The organizer's whole list, read and archived; a list not read whole is no list to sync.
  Status Download() {
    const Result<int16_t> listed = list_.RefreshMemoList(request_.password);
    if (!listed) {
      return listed.Error();
    }
    const MemoCache& cache = list_.Cache();
    const bool allRead = std::all_of(cache.entries.begin(), cache.entries.begin() + cache.count,
                                     [](const MemoCacheEntry& entry) { return entry.read; });
    if (!allRead) {
      return Failure{ErrorKind::Unreachable,
                     "the organizer stopped answering before the last memo of its list: nothing "
                     "was synced"};
    }
    if (!list_.CategoriesRead()) {
      return Failure{ErrorKind::Unreachable,
                     "the organizer's category names were not read: nothing was synced"};
    }
    download_ = DownloadOf(list_);
    // As a restore's: an organizer that lost its memos must not make them gone in the archive.
    download_.complete = false;
    if (request_.dryRun) {
      return {};  // a real sync archives first; its plan is the one shown
    }
    if (const Result<ArchiveSummary> kept = archive_.ArchiveDownload(download_, request_.now);
        !kept) {
      return kept.Error();
    }
    return {};
  }

  bool Listed(const PendingDelete& pending) const {
    return std::any_of(download_.memos.begin(), download_.memos.end(),
                       [&](const DownloadedMemo& memo) {
                         return static_cast<RecordId>(memo.recordId) == pending.recordId &&
                                OrganizerTextToUtf8(memo.title) == pending.title;
                       });
  }

  // The folder's files, each one the base does not have as it is read and kept in the archive.
  Status ScanFolder() {
    Result<std::vector<FileStamp>> stamps = archive_.SyncFileStamps(token_);
    if (!stamps) {
      return stamps.Error();
    }
    oldStamps_ = std::move(stamps.Value());
    Result<FolderScan> scanned = folder_->Scan(oldStamps_);
    if (!scanned) {
      return scanned.Error();
    }
    scan_ = std::move(scanned.Value());
    // Files as the last sync left them; one of an open conflict is compared with the organizer
    // again, so its sent form is wanted too.
    std::map<std::string, ContentHash> synced;
    for (const PairingBase& pairing : base_.pairings) {
      if (pairing.conflictCopy.empty()) {
        synced.emplace(pairing.path, pairing.fileHash);
      }
    }
    std::vector<FileVersion> versions;
    std::vector<std::string> hashes;
    for (FolderFile& file : scan_.side.files) {
      if (!file.readable) {
        continue;
      }
      hashes.push_back(file.hash);
      const auto pairing = synced.find(file.path);
      // Other files a person keeps in the folder (pictures, old notes deeper down) are only
      // ever left alone: neither read again nor kept.
      if (!IsMemoFilePath(file.path) ||
          (!resync_ && pairing != synced.end() && pairing->second == file.hash)) {
        continue;
      }
      Result<std::string> bytes = folder_->Read(file.path);
      if (!bytes || HashOf(bytes.Value()) != file.hash) {
        file.readable = false;  // gone or changed since the scan: the next sync sees it
        continue;
      }
      const SentMemo sent = SentForm(TitleOfPath(file.path), bytes.Value());
      file.sentTitle = sent.title;
      file.sentHash = sent.hash;
      versions.push_back({file.hash, std::move(bytes.Value()), file.path});
    }
    if (request_.dryRun) {
      // A real sync keeps every version first; its plan is the one shown.
      for (FolderFile& file : scan_.side.files) {
        file.archived = file.readable;
      }
      return {};
    }
    if (Status kept = archive_.KeepFileVersions(versions, request_.now); !kept) {
      return kept;
    }
    Result<std::vector<std::string>> kept = archive_.KeptFileHashes(hashes);
    if (!kept) {
      return kept.Error();
    }
    const std::set<std::string> archived(kept.Value().begin(), kept.Value().end());
    for (FolderFile& file : scan_.side.files) {
      file.archived = archived.contains(file.hash);
    }
    return {};
  }

  // Before the first write: the archive knows the folder, then the folder its marker. A sync cut
  // off between the two paired nothing yet, and the next one starts afresh without asking.
  Status TieFolder() {
    if (!newMarker_) {
      return {};
    }
    if (!formerToken_.empty()) {
      if (Status forgot = archive_.ForgetSyncFolder(formerToken_); !forgot) {
        return forgot;
      }
    }
    state_.pairings.clear();
    if (Status stored = archive_.StoreSyncFolder(token_, state_); !stored) {
      return stored;
    }
    return folder_->WriteMarker(token_);
  }

  const MemoText* TextOf(const std::vector<RecordId>& ids) const {
    if (ids.empty()) {
      return nullptr;
    }
    const auto found = textOf_.find(ids.front());
    return found == textOf_.end() ? nullptr : &organizer_.texts[found->second];
  }

  // The file at path as the scan saw it; false when it changed since (the user is at it).
  bool Unchanged(const std::string& path) {
    const auto moved = movedFrom_.find(path);
    const std::string& scanned = moved == movedFrom_.end() ? path : moved->second;
    const auto file = std::find_if(scan_.side.files.begin(), scan_.side.files.end(),
                                   [&](const FolderFile& f) { return f.path == scanned; });
    Result<std::string> bytes = folder_->Read(path);
    return file != scan_.side.files.end() && bytes && HashOf(bytes.Value()) == file->hash;
  }

  void Done(std::string line) {
    report_.done.push_back(std::move(line));
    if (request_.stepDone) {
      request_.stepDone(report_.done.back());
    }
  }

  void LeaveForNext(const std::string& path, std::string_view why) {
    skipped_.insert(path);
    Done("left " + path + " for the next sync: " + std::string(why));
  }

  Status WriteFile(const std::string& path, const std::vector<RecordId>& ids, bool mustBeNew) {
    const MemoText* text = TextOf(ids);
    if (text == nullptr) {
      return Failure{ErrorKind::Internal, "no text of memo " + Ids(ids)};
    }
    const std::string bytes = FileBytesOf(text->body8);
    if (Status written = folder_->Write(path, bytes, mustBeNew); !written) {
      return written;
    }
    return archive_.KeepFileVersions({{HashOf(bytes), bytes, path}}, request_.now);
  }

  // Sends the file at path as a memo; each part stored is a record to delete until the memo's
  // pairing is stored, so a send cut off leaves nothing behind but what the next sync deletes.
  Status Send(const SyncStep& step) {
    Result<std::string> bytes = folder_->Read(step.path);
    if (!bytes || !Unchanged(step.path)) {
      LeaveForNext(step.path, "it changed during the sync");
      return {};
    }
    const SentMemo sent = SentForm(TitleOfPath(step.path), bytes.Value());
    if (sent.tooManyParts) {
      LeaveForNext(step.path, "it is too long for one memo of the organizer");
      return {};
    }
    MemoUpload& upload = link_.upload;
    upload.StopWhenSet(request_.stop);
    // Noted before the record goes: a sync ended between the store and its answer still
    // knows every record it may have left.
    Status noted;
    upload.WhenGranted([&](const StoredPart& part) {
      state_.pendingDeletes.push_back(
          {static_cast<RecordId>(part.recordId), OrganizerTextToUtf8(part.title)});
      if (noted) {
        noted = archive_.StoreSyncFolder(token_, state_);
      }
    });
    const Status status =
        upload.SendMemo(std::string_view(sent.title8), std::string_view(sent.body8),
                        static_cast<int16_t>(step.category));
    upload.WhenGranted({});
    upload.StopWhenSet(nullptr);
    if (!status) {
      return status;
    }
    if (!noted) {
      return noted;  // what was stored is deleted by the next sync that can note it
    }
    std::vector<RecordId> ids;
    for (const StoredPart& part : upload.StoredParts()) {
      ids.push_back(static_cast<RecordId>(part.recordId));
    }
    std::erase_if(state_.pendingDeletes, [&](const PendingDelete& pending) {
      return std::find(ids.begin(), ids.end(), pending.recordId) != ids.end();
    });
    sent_[step.path] = {ids, sent.title, sent.hash};
    Done((step.kind == StepKind::SendNewMemo ? "sent " : "replaced memo ") +
         (step.kind == StepKind::ReplaceMemo ? Ids(step.recordIds) + " with " : std::string()) +
         step.path);
    if (step.kind == StepKind::ReplaceMemo) {
      QueueDelete(step.recordIds);
    }
    return {};
  }

  void QueueDelete(const std::vector<RecordId>& ids) {
    for (const RecordId id : ids) {
      const auto memo = std::find_if(
          download_.memos.begin(), download_.memos.end(),
          [&](const DownloadedMemo& m) { return static_cast<RecordId>(m.recordId) == id; });
      if (memo != download_.memos.end()) {
        state_.pendingDeletes.push_back({id, OrganizerTextToUtf8(memo->title)});
      }
    }
  }

  Status Carry(const SyncStep& step) {
    const bool record = step.kind == StepKind::RecordPairing || step.kind == StepKind::DropPairing;
    if (!record && request_.stop != nullptr && *request_.stop != 0) {
      return Failure{ErrorKind::Stopped, "stopped before the sync was done"};
    }
    switch (step.kind) {
      case StepKind::SendNewMemo:
      case StepKind::ReplaceMemo:
        return Send(step);
      case StepKind::WriteNewFile:
        if (Status written = WriteFile(step.path, step.recordIds, true); !written) {
          return written;
        }
        Done("wrote " + step.path);
        return {};
      case StepKind::OverwriteFile:
        if (!Unchanged(step.path)) {
          LeaveForNext(step.path, "it changed during the sync");
          return {};
        }
        if (Status written = WriteFile(step.path, step.recordIds, false); !written) {
          return written;
        }
        Done("updated " + step.path);
        return {};
      case StepKind::MoveFile:
        if (Status moved = folder_->Move(step.path, step.target); !moved) {
          return moved;
        }
        movedFrom_[step.target] = step.path;
        Done("moved " + step.path + " to " + step.target);
        return {};
      case StepKind::DeleteMemo:
        QueueDelete(step.recordIds);
        Done("deleting memo " + Ids(step.recordIds));
        return {};
      case StepKind::DeleteFile:
        if (!Unchanged(step.path)) {
          LeaveForNext(step.path, "it changed during the sync");
          return {};
        }
        if (Status removed = folder_->Remove(step.path); !removed) {
          return removed;
        }
        Done("deleted " + step.path);
        return {};
      case StepKind::WriteConflictCopy:
        if (Status written = WriteFile(step.target, step.recordIds, true); !written) {
          return written;
        }
        Done("conflict: " + step.path + " kept, the organizer's text in " + step.target);
        return {};
      case StepKind::RecordPairing:
        return RecordPairing(step);
      case StepKind::DropPairing:
        std::erase_if(state_.pairings,
                      [&](const PairingBase& pairing) { return pairing.path == step.path; });
        return archive_.StoreSyncFolder(token_, state_);
    }
    return {};
  }

  Status RecordPairing(const SyncStep& step) {
    PairingBase pairing = step.pairing;
    if (skipped_.contains(pairing.path)) {
      return {};
    }
    if (const auto sent = sent_.find(pairing.path); sent != sent_.end()) {
      pairing.recordIds = sent->second.ids;
      pairing.title = sent->second.title;
      pairing.organizerHash = sent->second.hash;
    }
    if (pairing.recordIds.empty()) {
      return {};  // its send did not happen: nothing is paired
    }
    const auto same = std::find_if(state_.pairings.begin(), state_.pairings.end(),
                                   [&](const PairingBase& p) { return p.path == step.path; });
    if (!step.path.empty() && same != state_.pairings.end()) {
      *same = std::move(pairing);
    } else {
      state_.pairings.push_back(std::move(pairing));
    }
    return archive_.StoreSyncFolder(token_, state_);
  }

  // The records to delete, deleted with one download of the tag list; those the organizer did
  // not delete stay for the next sync.
  Status DeletePending() {
    if (state_.pendingDeletes.empty()) {
      return {};
    }
    std::size_t marked = 0;
    for (const PendingDelete& pending : state_.pendingDeletes) {
      if (list_.MarkForDeletion(static_cast<int32_t>(pending.recordId))) {
        ++marked;
      }
    }
    if (marked == 0) {
      return {};
    }
    if (const Result<int16_t> listed = list_.RefreshTagList(request_.password); !listed) {
      return listed.Error();
    }
    std::erase_if(state_.pendingDeletes, [&](const PendingDelete& pending) {
      return !list_.FindTag(static_cast<int32_t>(pending.recordId));
    });
    return archive_.StoreSyncFolder(token_, state_);
  }

  // The stamps of the files as they are now, so the next sync reads only what changes.
  Status KeepStamps() {
    std::vector<FileStamp> stamps = scan_.stamps;
    if (!report_.plan.steps.empty()) {
      Result<FolderScan> again = folder_->Scan(scan_.stamps);
      if (!again) {
        return again.Error();
      }
      stamps = std::move(again.Value().stamps);
    }
    if (stamps == oldStamps_) {
      return {};
    }
    return archive_.StoreSyncFileStamps(token_, stamps);
  }

  std::string RefusalText() const {
    std::string text;
    const std::string plan = Describe(report_.plan);
    for (std::size_t at = 0; at < plan.size();) {
      const std::size_t end = std::min(plan.find('\n', at), plan.size());
      const std::string_view line = std::string_view(plan).substr(at, end - at);
      if (line.starts_with("refused: ")) {
        text += (text.empty() ? "" : "; ") + std::string(line.substr(9));
      }
      at = end + 1;
    }
    return text;
  }

  struct Sent {
    std::vector<RecordId> ids;
    std::string title;
    ContentHash hash;
  };

  ViveZir& link_;
  MemoArchive& archive_;
  const SyncRequest& request_;
  SyncReport& report_;
  MemoListCache list_;
  std::unique_ptr<SyncFolder> folder_;
  std::string token_;
  std::string formerToken_;
  bool newMarker_ = false;
  bool resync_ = false;
  SyncFolderState state_;
  SyncBase base_;
  MemoDownload download_;
  OrganizerReading organizer_;
  std::map<RecordId, std::size_t> textOf_;
  std::vector<FileStamp> oldStamps_;
  FolderScan scan_;
  std::set<std::string> skipped_;
  std::map<std::string, std::string> movedFrom_;  // a file moved by this sync: where it was
  std::map<std::string, Sent> sent_;
};

}  // namespace

SyncReport FolderSync::Run(const SyncRequest& request) {
  SyncReport report;
  report.outcome = SyncRun(link_, archive_, request, report).Run(archiveLock_);
  return report;
}

std::string LeftAloneText(const SyncPlan& plan) {
  SyncPlan left;
  std::size_t ignored = 0;
  for (const LeftAlone& item : plan.leftAlone) {
    if (item.reason == LeftAloneReason::Ignored) {
      ++ignored;  // a folder's other files, said as a count: they are left alone every time
    } else {
      left.leftAlone.push_back(item);
    }
  }
  std::string text = Describe(left);
  if (ignored > 0) {
    text += "left alone " + std::to_string(ignored) +
            (ignored == 1 ? " file that is" : " files that are") +
            " no memo file (--dry-run lists them)\n";
  }
  return text;
}

std::string SummaryOf(const SyncReport& report) {
  std::string text;
  for (const std::string& line : report.done) {
    text += line + "\n";
  }
  return text + LeftAloneText(report.plan);
}

}  // namespace orlisk::sync
