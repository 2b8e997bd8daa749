// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/SyncPlan.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "archive/ArchiveFolder.h"
#include "sync/MemoForms.h"

namespace orlisk::sync {
namespace {

constexpr std::string_view kTxt = ".txt";
constexpr std::string_view kConflictMark = ".sync-conflict-";
constexpr std::string_view kStampForm = "YYYYMMDD-HHMMSS";
// Bytes of one name with its .txt, as the export writes them.
constexpr std::size_t kNameLimit = 255;
// A conflict copy's title part, cut so that the copy's name fits as well.
constexpr std::size_t kCopyStemLimit =
    kNameLimit - kConflictMark.size() - kStampForm.size() - kTxt.size();

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Why a listed file is no memo's file, or nothing when it is one: exactly CATEGORY/TITLE.txt,
// no hidden part, no editor's temporary file, no conflict copy.
std::optional<LeftAloneReason> IgnoredReason(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos || slash == 0 || path.find('/', slash + 1) != path.npos)
    return LeftAloneReason::Ignored;
  const std::string_view folder = path.substr(0, slash);
  const std::string_view name = path.substr(slash + 1);
  if (folder.front() == '.' || name.empty() || name.front() == '.' || EndsWith(name, "~") ||
      EndsWith(name, ".swp") || name.find(kConflictMark) != name.npos || !EndsWith(name, kTxt) ||
      name.size() == kTxt.size())
    return LeftAloneReason::Ignored;
  return std::nullopt;
}

// A memo file's path without its .txt, the folder kept.
std::string_view StemOf(std::string_view path) {
  return path.substr(0, path.size() - kTxt.size());
}

std::string TitleOfPath(std::string_view path) {
  return std::string(StemOf(path.substr(path.find('/') + 1)));
}

// What the organizer holds once the file is sent.
std::string SentTitle(const FolderFile& file) {
  return file.sentTitle.empty() ? TitleOfPath(file.path) : file.sentTitle;
}

const ContentHash& SentHash(const FolderFile& file) {
  return file.sentHash.empty() ? file.hash : file.sentHash;
}

// The export's name for a title, without the .txt.
std::string FileStem(const std::string& title) {
  return SafeFileName(title, UntitledName, kNameLimit - kTxt.size());
}

// The export's n-th name for a stem: `STEM.txt`, then `STEM (n).txt`, the stem cut so the
// number fits.
std::string NumberedName(const std::string& stem, std::size_t n) {
  if (n < 2)
    return stem + std::string(kTxt);
  const std::string number = " (" + std::to_string(n) + ")";
  return SafeFileName(stem, "", kNameLimit - kTxt.size() - number.size()) + number +
         std::string(kTxt);
}

// path is a numbered name of the memo path memoPath (`TITLE (n).txt`, n from 2), as the export
// gives a memo whose title another memo in the folder has.
bool IsNumberedPathOf(std::string_view path, std::string_view memoPath) {
  const std::size_t slash = memoPath.find('/');
  if (path.substr(0, slash + 1) != memoPath.substr(0, slash + 1))
    return false;
  const std::string_view name = path.substr(slash + 1);
  const std::size_t open = name.rfind(" (");
  if (open == name.npos || !EndsWith(name, ")" + std::string(kTxt)))
    return false;
  const std::string_view digits = name.substr(open + 2, name.size() - open - 3 - kTxt.size());
  // More digits than this are more names than any folder holds.
  if (!AllDigits(digits) || digits.front() == '0' || digits.size() > 9)
    return false;
  std::size_t n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n >= 2 && name == NumberedName(std::string(StemOf(memoPath.substr(slash + 1))), n);
}

// The key of the conflict copies of a memo file: its folder and its title part, cut as the
// copies' names cut it.
std::string CopyOwnerOf(std::string_view path) {
  const std::size_t slash = path.find('/');
  return std::string(path.substr(0, slash + 1)) +
         SafeFileName(StemOf(path.substr(slash + 1)), "", kCopyStemLimit);
}

// The key of the memo file a conflict copy `TITLE.sync-conflict-YYYYMMDD-HHMMSS.txt` is
// beside, or nothing for any other path.
std::optional<std::string> CopyOwnerOfCopy(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == path.npos || !EndsWith(path, kTxt))
    return std::nullopt;
  const std::string_view name = path.substr(slash + 1);
  const std::size_t mark = name.rfind(kConflictMark);
  if (mark == name.npos || mark == 0)
    return std::nullopt;
  const std::string_view stamp = name.substr(mark + kConflictMark.size());
  if (stamp.size() != kStampForm.size() + kTxt.size() || !AllDigits(stamp.substr(0, 8)) ||
      stamp[8] != '-' || !AllDigits(stamp.substr(9, 6)))
    return std::nullopt;
  return std::string(path.substr(0, slash + 1 + mark));
}

std::string ConflictCopyPath(const std::string& path, const std::string& stamp) {
  return CopyOwnerOf(path) + std::string(kConflictMark) + stamp + std::string(kTxt);
}

class Planner {
 public:
  Planner(const SyncBase& base, const OrganizerSide& organizer, const FolderSide& folder,
          const SyncOptions& options)
      : base_(base), organizer_(organizer), options_(options) {
    for (const FolderFile& file : folder.files) {
      if (listed_.insert(file.path).second)
        Reserve(file.path);
      if (const auto owner = CopyOwnerOfCopy(file.path))
        copies_[*owner].push_back(&file);
      if (!file.readable)
        plan_.leftAlone.push_back({LeftAloneReason::Unreadable, file.path, {}});
      else if (const auto reason = IgnoredReason(file.path))
        plan_.leftAlone.push_back({*reason, file.path, {}});
      else
        files_.emplace(file.path, &file);
    }
    for (std::size_t i = 0; i < organizer.memos.size(); ++i)
      for (const RecordId id : organizer.memos[i].recordIds)
        memoById_.emplace(id, i);
    memoPaired_.assign(organizer.memos.size(), false);
    // The memos the base pairs, before any is planned: a memo none of them claims and that
    // holds what a file sends was stored by a sync cut off before it recorded the pairing.
    std::vector<bool> claimed(organizer.memos.size(), false);
    if (!options.resync)
      for (const PairingBase& pairing : base.pairings)
        for (const RecordId id : pairing.recordIds)
          if (const auto found = memoById_.find(id); found != memoById_.end())
            claimed[found->second] = true;
    for (std::size_t i = 0; i < organizer.memos.size(); ++i) {
      const OrganizerMemo& memo = organizer.memos[i];
      if (!claimed[i] && !memo.partsMissing)
        unclaimed_.emplace(std::tuple{memo.category, memo.title, memo.hash}, i);
    }
  }

  SyncPlan Run() {
    const bool useBase = !options_.resync;
    if (useBase)
      PlanPairings();
    else
      for (const PairingBase& pairing : base_.pairings)
        Add(StepKind::DropPairing, pairing.recordIds, pairing.path);
    PlanUnpaired();
    if (useBase)
      CheckGuards();
    return std::move(plan_);
  }

 private:
  void Add(StepKind kind, std::vector<RecordId> recordIds, std::string path,
           std::string target = {}, int category = 0, std::string title = {},
           PairingBase pairing = {}) {
    plan_.steps.push_back({kind, std::move(recordIds), std::move(path), std::move(target), category,
                           std::move(title), std::move(pairing)});
  }

  void LeaveAlone(LeftAloneReason reason, std::string path, std::vector<RecordId> recordIds) {
    plan_.leftAlone.push_back({reason, std::move(path), std::move(recordIds)});
  }

  std::string CategoryFolder(int category) const {
    const auto name = organizer_.categories.find(category);
    return name != organizer_.categories.end() ? name->second : std::to_string(category);
  }

  // Where the export puts the memo, before any ` (2)`.
  std::string MemoPath(const OrganizerMemo& memo) const {
    return CategoryFolder(memo.category) + "/" + FileStem(memo.title) + std::string(kTxt);
  }

  // A listed path, a planned one, or a path one of them is on a file system that folds case
  // and normalises names.
  void Reserve(const std::string& path) {
    keys_[NameKey(path)].insert(path);
    ++reserved_;
  }

  bool Taken(const std::string& path, const std::string& self) const {
    const auto found = keys_.find(NameKey(path));
    return found != keys_.end() &&
           std::ranges::any_of(found->second, [&](const std::string& p) { return p != self; });
  }

  // The path itself when no other file has it or is planned to (self, a file's own path, is no
  // other), else the first free `TITLE (n).txt`.
  std::string FreePath(const std::string& path, const std::string& self = {}) {
    const std::size_t slash = path.find('/');
    const std::string folder = path.substr(0, slash + 1);
    const std::string stem(StemOf(path.substr(slash + 1)));
    // The numbers below next were all found taken, and stay so; not for a file's own path,
    // which may be one of them. Each reserved path takes at most one number, so one of the
    // next reserved_ + 1 is free.
    std::size_t first = 1;
    std::size_t& next =
        self.empty() ? nextNumber_.try_emplace(NameKey(path), 1).first->second : first;
    const std::size_t last = next + reserved_;
    std::string candidate = folder + NumberedName(stem, next);
    while (Taken(candidate, self) && next < last)
      candidate = folder + NumberedName(stem, ++next);
    return candidate;
  }

  // The category number and title a file's path names, when its folder is a category's.
  std::optional<std::pair<int, std::string>> MemoOfPath(const std::string& path) const {
    const std::size_t slash = path.find('/');
    const std::string folder = path.substr(0, slash);
    for (const auto& [number, name] : organizer_.categories)
      if (name == folder)
        return std::pair{number, TitleOfPath(path)};
    return std::nullopt;
  }

  // The file has the name the export gives the memo (or a numbered one), or sends its title.
  bool NamesMemo(const FolderFile& file, const OrganizerMemo& memo) const {
    const std::string path = MemoPath(memo);
    const auto named = MemoOfPath(file.path);
    return file.path == path || IsNumberedPathOf(file.path, path) ||
           (named && named->first == memo.category && SentTitle(file) == memo.title);
  }

  PairingBase PairingOf(const OrganizerMemo& memo, const std::string& path,
                        const ContentHash& fileHash) const {
    return {.recordIds = memo.recordIds,
            .category = memo.category,
            .title = memo.title,
            .organizerHash = memo.hash,
            .path = path,
            .fileHash = fileHash,
            .conflictCopy = {}};
  }

  void Record(const std::string& key, PairingBase pairing) {
    Add(StepKind::RecordPairing, {}, key, {}, 0, {}, std::move(pairing));
  }

  void Drop(const PairingBase& base) { Add(StepKind::DropPairing, base.recordIds, base.path); }

  // The file keeps its text, the organizer's goes beside it, and the organizer is left alone.
  // A copy of that text already there (a sync cut off after writing it) is the copy; with as
  // many copies as are kept, or the copy's name taken, none is written and the pairing stays as
  // it was, so the next sync sees the same conflict.
  void Conflict(const std::string& key, const OrganizerMemo& memo, const FolderFile& file) {
    const std::vector<const FolderFile*>& beside = copies_[CopyOwnerOf(file.path)];
    const auto same = std::ranges::find_if(
        beside, [&](const FolderFile* copy) { return copy->readable && copy->hash == memo.hash; });
    std::string copy;
    if (same != beside.end()) {
      copy = (*same)->path;
    } else if (beside.size() >= ConflictCopiesKept) {
      LeaveAlone(LeftAloneReason::ConflictCopiesFull, file.path, memo.recordIds);
      return;
    } else {
      copy = ConflictCopyPath(file.path, options_.conflictStamp);
      if (Taken(copy, {})) {
        LeaveAlone(LeftAloneReason::ConflictCopyNameTaken, file.path, memo.recordIds);
        return;
      }
      Reserve(copy);
      Add(StepKind::WriteConflictCopy, memo.recordIds, file.path, copy);
    }
    PairingBase pairing = PairingOf(memo, file.path, file.hash);
    pairing.conflictCopy = copy;
    Record(key, std::move(pairing));
    LeaveAlone(LeftAloneReason::Conflict, file.path, memo.recordIds);
  }

  void WriteNewFile(const std::string& key, const OrganizerMemo& memo) {
    const std::string path = FreePath(MemoPath(memo));
    Reserve(path);
    Add(StepKind::WriteNewFile, memo.recordIds, path, {}, memo.category, memo.title);
    Record(key, PairingOf(memo, path, memo.hash));
  }

  // The organizer's change to the file: moved only when the memo's title or category changed
  // (a name the organizer cannot hold, or a ` (2)`, stays), overwritten when asked.
  void FollowOrganizer(const PairingBase& base, const OrganizerMemo& memo, const FolderFile& file,
                       bool overwrite) {
    std::string path = file.path;
    if (memo.title != base.title || memo.category != base.category) {
      path = FreePath(MemoPath(memo), file.path);
      if (path != file.path) {
        Reserve(path);
        Add(StepKind::MoveFile, {}, file.path, path);
      }
    }
    if (overwrite)
      Add(StepKind::OverwriteFile, memo.recordIds, path);
    Record(base.path, PairingOf(memo, path, overwrite ? memo.hash : file.hash));
  }

  // A file no base pairs holding the memo's text where the export puts it (or at a numbered
  // name): written by a sync cut off before it recorded the pairing, so taken, not written again.
  const FolderFile* TakeWritten(const OrganizerMemo& memo) {
    const std::string path = MemoPath(memo);
    for (const auto& [at, file] : files_)
      if (!filePaired_.contains(at) && file->hash == memo.hash &&
          (at == path || IsNumberedPathOf(at, path))) {
        filePaired_.insert(at);
        return file;
      }
    return nullptr;
  }

  // An unclaimed memo holding what the file sends, taken.
  const OrganizerMemo* TakeStored(int category, const std::string& title, const ContentHash& hash) {
    const auto [from, to] = unclaimed_.equal_range(std::tuple{category, title, hash});
    for (auto at = from; at != to; ++at)
      if (!memoPaired_[at->second]) {
        memoPaired_[at->second] = true;
        return &organizer_.memos[at->second];
      }
    return nullptr;
  }

  // The file's text, category and title to the organizer, as a new memo or over recordIds.
  void SendFile(const std::string& key, const FolderFile& file, const OrganizerMemo* over) {
    const auto memo = MemoOfPath(file.path);
    if (!memo) {
      LeaveAlone(LeftAloneReason::UnknownCategory, file.path, {});
      return;
    }
    const auto& [category, title] = *memo;
    const std::string sentTitle = SentTitle(file);
    const ContentHash& sentHash = SentHash(file);
    if (over && over->hash == sentHash && over->category == category && over->title == sentTitle) {
      Record(key, PairingOf(*over, file.path, file.hash));
      return;
    }
    // Stored by a sync cut off before it recorded the pairing: paired, not sent again, and the
    // memo it replaces (the base's text, so archived) deleted as the replacing would have.
    if (const OrganizerMemo* stored = TakeStored(category, sentTitle, sentHash)) {
      if (over && over->archived)
        Add(StepKind::DeleteMemo, over->recordIds, {});
      else if (over)
        LeaveAlone(LeftAloneReason::NotArchived, {}, over->recordIds);
      Record(key, PairingOf(*stored, file.path, file.hash));
      return;
    }
    Add(over ? StepKind::ReplaceMemo : StepKind::SendNewMemo,
        over ? over->recordIds : std::vector<RecordId>{}, file.path, {}, category, title);
    Record(key, {.recordIds = {},
                 .category = category,
                 .title = sentTitle,
                 .organizerHash = sentHash,
                 .path = file.path,
                 .fileHash = file.hash,
                 .conflictCopy = {}});
  }

  const OrganizerMemo* FindMemo(const PairingBase& pairing) {
    for (const RecordId id : pairing.recordIds) {
      const auto found = memoById_.find(id);
      if (found != memoById_.end() && !memoPaired_[found->second]) {
        memoPaired_[found->second] = true;
        return &organizer_.memos[found->second];
      }
    }
    return nullptr;
  }

  void PlanPairings() {
    // The files at their base paths first, so a moved file is looked for only among the rest.
    std::vector<const FolderFile*> fileOf(base_.pairings.size(), nullptr);
    for (std::size_t i = 0; i < base_.pairings.size(); ++i) {
      const auto found = files_.find(base_.pairings[i].path);
      if (found != files_.end()) {
        fileOf[i] = found->second;
        filePaired_.insert(found->first);
      }
    }
    // A file gone from its base path and another, unpaired one with the same bytes: moved.
    for (std::size_t i = 0; i < base_.pairings.size(); ++i) {
      if (fileOf[i] || listed_.contains(base_.pairings[i].path))
        continue;
      for (const auto& [path, file] : files_)
        if (!filePaired_.contains(path) && file->hash == base_.pairings[i].fileHash) {
          fileOf[i] = file;
          filePaired_.insert(path);
          break;
        }
    }
    for (std::size_t i = 0; i < base_.pairings.size(); ++i)
      PlanPairing(base_.pairings[i], FindMemo(base_.pairings[i]), fileOf[i]);
  }

  void PlanPairing(const PairingBase& base, const OrganizerMemo* memo, const FolderFile* file) {
    if (!memo) {
      ++memosGone_;
      if (organizer_.tagTableCut) {
        LeaveAlone(LeftAloneReason::ListCut, base.path, base.recordIds);
        return;
      }
    }
    // Not the whole memo: neither its text nor its absence can be read from it.
    if (memo && memo->partsMissing) {
      LeaveAlone(LeftAloneReason::PartsMissing, file ? file->path : base.path, memo->recordIds);
      return;
    }
    // Listed but ignored or unreadable: already reported, and never read as deleted.
    if (!file && listed_.contains(base.path))
      return;
    const bool renamedOnOrganizer =
        memo && (memo->category != base.category || memo->title != base.title);
    bool organizerChanged = memo && (memo->hash != base.organizerHash || renamedOnOrganizer);
    // A file moved, its bytes as they were, to the name the memo has now: the same move on both
    // sides, or a sync cut off after moving the file: what is left is the organizer's change.
    const bool movedAsTheMemo = file && renamedOnOrganizer && file->path != base.path &&
                                file->hash == base.fileHash && NamesMemo(*file, *memo);
    // The file of a conflict left open holds a text the organizer never had, whatever its base
    // says: a change there is a conflict again, never the file overwritten or deleted for it.
    const bool fileChanged =
        file && (((file->hash != base.fileHash || file->path != base.path) && !movedAsTheMemo) ||
                 !base.conflictCopy.empty());
    if (!memo && !file) {
      Drop(base);
      return;
    }
    if (!memo) {
      if (fileChanged)
        SendFile(base.path, *file, nullptr);
      else if (file->archived) {
        Add(StepKind::DeleteFile, {}, file->path);
        ++filesDeleted_;
        Drop(base);
      } else
        LeaveAlone(LeftAloneReason::NotArchived, file->path, base.recordIds);
      return;
    }
    if (!file) {
      if (const FolderFile* written = organizerChanged ? TakeWritten(*memo) : nullptr)
        Record(base.path, PairingOf(*memo, written->path, written->hash));
      else if (organizerChanged)
        WriteNewFile(base.path, *memo);
      else if (memo->archived) {
        Add(StepKind::DeleteMemo, memo->recordIds, {});
        ++memosDeleted_;
        Drop(base);
      } else
        LeaveAlone(LeftAloneReason::NotArchived, base.path, memo->recordIds);
      return;
    }
    // The copy still there and the organizer as it was: the conflict stays. Once the copy is
    // deleted, the user chose the file's text, which goes.
    if (!base.conflictCopy.empty() && listed_.contains(base.conflictCopy) && !organizerChanged) {
      // The base follows the file edited meanwhile, so that a move of it is known later.
      if (file->path == base.path && file->hash != base.fileHash) {
        PairingBase pairing = base;
        pairing.fileHash = file->hash;
        Record(base.path, std::move(pairing));
      }
      LeaveAlone(LeftAloneReason::ConflictPending, file->path, memo->recordIds);
      return;
    }
    if (organizerChanged && fileChanged) {
      // The same text on both sides: what is left is a rename on one side, or the same one on
      // both; renamed differently on both is a conflict.
      const bool renamedFile = file->path != base.path;
      // A conflict's base holds the file's name and the memo's, which may differ: the file's,
      // which the organizer never had, goes unless the memo was renamed since.
      const bool namesDiffer = !base.conflictCopy.empty() && !NamesMemo(*file, *memo);
      if (memo->hash != SentHash(*file))
        Conflict(base.path, *memo, *file);
      else if (!renamedFile && (!namesDiffer || renamedOnOrganizer))
        FollowOrganizer(base, *memo, *file, false);
      else if (!renamedOnOrganizer)
        SendFile(base.path, *file, memo);
      else if (const auto named = MemoOfPath(file->path);
               named && named->first == memo->category && memo->title == SentTitle(*file))
        Record(base.path, PairingOf(*memo, file->path, file->hash));
      else
        Conflict(base.path, *memo, *file);
    } else if (organizerChanged) {
      FollowOrganizer(base, *memo, *file, memo->hash != base.organizerHash);
    } else if (fileChanged) {
      SendFile(base.path, *file, memo);
    }
  }

  // Memos and files no base pairs: a memo with a file in its category's folder at its path or
  // sending its title, the same content first (also at a ` (2)` path, as the export numbers
  // repeated titles), then a differing pair left as a conflict; the rest copied. Nothing is
  // deleted.
  void PlanUnpaired() {
    std::vector<std::size_t> memos;
    for (std::size_t i = 0; i < organizer_.memos.size(); ++i)
      if (!memoPaired_[i])
        memos.push_back(i);
    // The unpaired files by folder and the title they send, and by folder and the text.
    std::map<std::pair<std::string, std::string>, std::vector<const FolderFile*>> byTitle;
    std::map<std::pair<std::string, ContentHash>, std::vector<const FolderFile*>> byText;
    for (const auto& [path, file] : files_)
      if (!filePaired_.contains(path)) {
        const std::string folder = path.substr(0, path.find('/'));
        byTitle[{folder, SentTitle(*file)}].push_back(file);
        byText[{folder, SentHash(*file)}].push_back(file);
      }
    const auto unpaired = [&](const FolderFile* file) { return !filePaired_.contains(file->path); };
    // The file of memo, when one is left: at its path, else the first sending its title (or, for
    // the same content, at one of its numbered paths).
    const auto fileFor = [&](const OrganizerMemo& memo, bool sameContent) -> const FolderFile* {
      const std::string path = MemoPath(memo);
      const auto at = files_.find(path);
      if (at != files_.end() && unpaired(at->second) &&
          (!sameContent || SentHash(*at->second) == memo.hash))
        return at->second;
      const std::string folder = CategoryFolder(memo.category);
      if (sameContent) {
        const auto same = byText.find({folder, memo.hash});
        if (same == byText.end())
          return nullptr;
        for (const FolderFile* file : same->second)
          if (unpaired(file) &&
              (SentTitle(*file) == memo.title || IsNumberedPathOf(file->path, path)))
            return file;
        return nullptr;
      }
      const auto titled = byTitle.find({folder, memo.title});
      if (titled == byTitle.end())
        return nullptr;
      const auto found = std::ranges::find_if(titled->second, unpaired);
      return found != titled->second.end() ? *found : nullptr;
    };
    const auto take = [&](bool sameContent) {
      std::erase_if(memos, [&](std::size_t i) {
        const OrganizerMemo& memo = organizer_.memos[i];
        if (memo.partsMissing)
          return false;
        const FolderFile* file = fileFor(memo, sameContent);
        if (!file)
          return false;
        filePaired_.insert(file->path);
        memoPaired_[i] = true;
        if (sameContent)
          Record({}, PairingOf(memo, file->path, file->hash));
        else
          Conflict({}, memo, *file);
        return true;
      });
    };
    take(true);
    // Not the whole memo: left alone, and so is its file, which must not go as a second memo.
    std::erase_if(memos, [&](std::size_t i) {
      const OrganizerMemo& memo = organizer_.memos[i];
      if (!memo.partsMissing)
        return false;
      const FolderFile* file = fileFor(memo, false);
      if (file)
        filePaired_.insert(file->path);
      memoPaired_[i] = true;
      LeaveAlone(LeftAloneReason::PartsMissing, file ? file->path : std::string(), memo.recordIds);
      return true;
    });
    take(false);
    for (const std::size_t i : memos) {
      memoPaired_[i] = true;
      WriteNewFile({}, organizer_.memos[i]);
    }
    for (const auto& [path, file] : files_)
      if (!filePaired_.contains(path))
        SendFile({}, *file, nullptr);
  }

  void CheckGuards() {
    const std::size_t paired = base_.pairings.size();
    if (paired == 0)
      return;
    std::vector<Guard> deletions;
    if (organizer_.memos.empty() && !organizer_.tagTableCut)
      deletions.push_back(Guard::OrganizerEmpty);
    if (files_.empty())
      deletions.push_back(Guard::FolderEmpty);
    // Only what one side deleted counts: a replaced memo's old record is no deletion.
    const auto tooMany = [&](std::size_t n) { return n > 3 && n * 5 > paired; };
    if (tooMany(memosDeleted_))
      deletions.push_back(Guard::MassDeleteMemos);
    if (tooMany(filesDeleted_))
      deletions.push_back(Guard::MassDeleteFiles);
    if (!options_.force)
      plan_.refusals = deletions;
    // Another organizer or a reset one: only pairing afresh goes on.
    if (!organizer_.tagTableCut && memosGone_ * 2 > paired)
      plan_.refusals.push_back(Guard::RecordsGone);
    if (!plan_.refusals.empty())
      plan_.steps.clear();
  }

  const SyncBase& base_;
  const OrganizerSide& organizer_;
  const SyncOptions& options_;
  SyncPlan plan_;
  std::set<std::string> listed_;
  // Listed and planned paths by NameKey, how many, and per name the next number to try.
  std::map<std::string, std::set<std::string>> keys_;
  std::size_t reserved_ = 0;
  std::map<std::string, std::size_t> nextNumber_;
  std::map<std::string, const FolderFile*> files_;
  // Conflict copies by the memo file they are beside (CopyOwnerOf).
  std::map<std::string, std::vector<const FolderFile*>> copies_;
  std::set<std::string> filePaired_;
  std::map<RecordId, std::size_t> memoById_;
  std::vector<bool> memoPaired_;
  std::multimap<std::tuple<int, std::string, ContentHash>, std::size_t> unclaimed_;
  std::size_t memosGone_ = 0;
  std::size_t memosDeleted_ = 0;
  std::size_t filesDeleted_ = 0;
};

std::string Ids(const std::vector<RecordId>& ids) {
  std::string text;
  for (const RecordId id : ids)
    text += (text.empty() ? "#" : "+#") + std::to_string(id);
  return text.empty() ? "(new)" : text;
}

std::string ReasonName(LeftAloneReason reason) {
  switch (reason) {
    case LeftAloneReason::Conflict:
      return "conflict";
    case LeftAloneReason::ConflictPending:
      return "conflict copy still there";
    case LeftAloneReason::Ignored:
      return "ignored";
    case LeftAloneReason::Unreadable:
      return "unreadable";
    case LeftAloneReason::NotArchived:
      return "not in the archive, not deleted";
    case LeftAloneReason::ListCut:
      return "organizer list cut, not read as deleted";
    case LeftAloneReason::UnknownCategory:
      return "no such category on the organizer";
    case LeftAloneReason::PartsMissing:
      return "some of its parts are not listed, not read as the whole memo";
    case LeftAloneReason::ConflictCopiesFull:
      return "conflict, no copy written: " + std::to_string(ConflictCopiesKept) +
             " conflict copies are beside it already (both sides keep their texts)";
    case LeftAloneReason::ConflictCopyNameTaken:
      return "conflict, no copy written: another file has the copy's name (both sides keep "
             "their texts)";
  }
  return "?";
}

std::string_view GuardName(Guard guard) {
  switch (guard) {
    case Guard::OrganizerEmpty:
      return "the organizer lists no memo (--force goes on)";
    case Guard::FolderEmpty:
      return "the folder holds no memo file (--force goes on)";
    case Guard::MassDeleteMemos:
      return "too many memos to delete on the organizer (--force goes on)";
    case Guard::MassDeleteFiles:
      return "too many files to delete (--force goes on)";
    case Guard::RecordsGone:
      return "most paired memos are gone from the organizer (--resync goes on)";
  }
  return "?";
}

}  // namespace

SyncPlan Reconcile(const SyncBase& base, const OrganizerSide& organizer, const FolderSide& folder,
                   const SyncOptions& options) {
  return Planner(base, organizer, folder, options).Run();
}

std::string LeftAloneWhy(LeftAloneReason reason) {
  return ReasonName(reason);
}

std::string_view GuardWhy(Guard guard) {
  return GuardName(guard);
}

bool IsMemoFilePath(std::string_view path) {
  return !IgnoredReason(path).has_value();
}

std::string Describe(const SyncPlan& plan) {
  std::string text;
  const auto line = [&](std::string_view a, const std::string& b) {
    text.append(a).append(" ").append(b).append("\n");
  };
  for (const SyncStep& step : plan.steps) {
    const std::string memo =
        "(category " + std::to_string(step.category) + ", \"" + step.title + "\")";
    switch (step.kind) {
      case StepKind::SendNewMemo:
        line("send new memo", step.path + " " + memo);
        break;
      case StepKind::ReplaceMemo:
        line("replace memo", Ids(step.recordIds) + " with " + step.path + " " + memo);
        break;
      case StepKind::WriteNewFile:
        line("write new file", step.path + " from " + Ids(step.recordIds));
        break;
      case StepKind::OverwriteFile:
        line("overwrite file", step.path + " from " + Ids(step.recordIds));
        break;
      case StepKind::MoveFile:
        line("move file", step.path + " -> " + step.target);
        break;
      case StepKind::DeleteMemo:
        line("delete memo", Ids(step.recordIds));
        break;
      case StepKind::DeleteFile:
        line("delete file", step.path);
        break;
      case StepKind::WriteConflictCopy:
        line("write conflict copy", step.target + " from " + Ids(step.recordIds));
        break;
      case StepKind::RecordPairing:
        line("pair", Ids(step.pairing.recordIds) + " with " + step.pairing.path);
        break;
      case StepKind::DropPairing:
        line("unpair", step.path);
        break;
    }
  }
  for (const LeftAlone& item : plan.leftAlone)
    line("left alone",
         (item.path.empty() ? Ids(item.recordIds) : item.path) + ": " + ReasonName(item.reason));
  for (const Guard guard : plan.refusals)
    line("refused:", std::string(GuardName(guard)));
  return text;
}

}  // namespace orlisk::sync
