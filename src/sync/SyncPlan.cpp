// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/SyncPlan.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace orlisk::sync {
namespace {

constexpr std::string_view kTxt = ".txt";
constexpr std::string_view kConflictMark = ".sync-conflict-";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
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

std::string ConflictCopyPath(const std::string& path, const std::string& stamp) {
  return path.substr(0, path.size() - kTxt.size()) + std::string(kConflictMark) + stamp +
         std::string(kTxt);
}

class Planner {
 public:
  Planner(const SyncBase& base, const OrganizerSide& organizer, const FolderSide& folder,
          const SyncOptions& options)
      : base_(base), organizer_(organizer), options_(options) {
    for (const FolderFile& file : folder.files) {
      listed_.insert(file.path);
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

  std::string MemoPath(const OrganizerMemo& memo) const {
    const auto name = organizer_.categories.find(memo.category);
    const std::string folder =
        name != organizer_.categories.end() ? name->second : std::to_string(memo.category);
    return folder + "/" + memo.title + std::string(kTxt);
  }

  // The path itself when no file has it or is planned to, else the first free `TITLE (n).txt`.
  std::string FreePath(const std::string& path) const {
    const std::string stem = path.substr(0, path.size() - kTxt.size());
    std::string candidate = path;
    // Each listed or planned path takes at most one candidate, so this ends.
    for (std::size_t n = 2; n < listed_.size() + planned_.size() + 3; ++n) {
      if (!listed_.contains(candidate) && !planned_.contains(candidate))
        break;
      candidate = stem + " (" + std::to_string(n) + ")" + std::string(kTxt);
    }
    return candidate;
  }

  // The category number and title a file's path names, when its folder is a category's.
  std::optional<std::pair<int, std::string>> MemoOfPath(const std::string& path) const {
    const std::size_t slash = path.find('/');
    const std::string folder = path.substr(0, slash);
    const std::string title = path.substr(slash + 1, path.size() - slash - 1 - kTxt.size());
    for (const auto& [number, name] : organizer_.categories)
      if (name == folder)
        return std::pair{number, title};
    return std::nullopt;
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
  void Conflict(const std::string& key, const OrganizerMemo& memo, const FolderFile& file) {
    const std::string copy = ConflictCopyPath(file.path, options_.conflictStamp);
    Add(StepKind::WriteConflictCopy, memo.recordIds, file.path, copy);
    PairingBase pairing = PairingOf(memo, file.path, file.hash);
    pairing.conflictCopy = copy;
    Record(key, std::move(pairing));
    plan_.leftAlone.push_back({LeftAloneReason::Conflict, file.path, memo.recordIds});
  }

  void WriteNewFile(const std::string& key, const OrganizerMemo& memo) {
    const std::string path = FreePath(MemoPath(memo));
    planned_.insert(path);
    Add(StepKind::WriteNewFile, memo.recordIds, path, {}, memo.category, memo.title);
    Record(key, PairingOf(memo, path, memo.hash));
  }

  // The file's text, category and title to the organizer, as a new memo or over recordIds.
  void SendFile(const std::string& key, const FolderFile& file, const OrganizerMemo* over) {
    const auto memo = MemoOfPath(file.path);
    if (!memo) {
      plan_.leftAlone.push_back({LeftAloneReason::UnknownCategory, file.path, {}});
      return;
    }
    const auto& [category, title] = *memo;
    if (over && over->hash == file.hash && over->category == category && over->title == title) {
      Record(key, PairingOf(*over, file.path, file.hash));
      return;
    }
    Add(over ? StepKind::ReplaceMemo : StepKind::SendNewMemo,
        over ? over->recordIds : std::vector<RecordId>{}, file.path, {}, category, title);
    Record(key, {.recordIds = {},
                 .category = category,
                 .title = title,
                 .organizerHash = file.hash,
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
        plan_.leftAlone.push_back({LeftAloneReason::ListCut, base.path, base.recordIds});
        return;
      }
    }
    // Listed but ignored or unreadable: already reported, and never read as deleted.
    if (!file && listed_.contains(base.path))
      return;
    bool organizerChanged = memo && (memo->hash != base.organizerHash ||
                                     memo->category != base.category || memo->title != base.title);
    bool fileChanged = file && (file->hash != base.fileHash || file->path != base.path);
    if (!memo && !file) {
      Drop(base);
      return;
    }
    if (!memo) {
      if (fileChanged)
        SendFile(base.path, *file, nullptr);
      else if (file->archived) {
        Add(StepKind::DeleteFile, {}, file->path);
        Drop(base);
      } else
        plan_.leftAlone.push_back({LeftAloneReason::NotArchived, file->path, base.recordIds});
      return;
    }
    if (!file) {
      if (organizerChanged)
        WriteNewFile(base.path, *memo);
      else if (memo->archived) {
        Add(StepKind::DeleteMemo, memo->recordIds, {});
        Drop(base);
      } else
        plan_.leftAlone.push_back({LeftAloneReason::NotArchived, base.path, memo->recordIds});
      return;
    }
    if (!base.conflictCopy.empty()) {
      if (listed_.contains(base.conflictCopy) && !organizerChanged) {
        plan_.leftAlone.push_back({LeftAloneReason::ConflictPending, file->path, memo->recordIds});
        return;
      }
      // The copy deleted and the organizer as it was: the user chose the file's text.
      if (!organizerChanged)
        fileChanged = true;
    }
    if (organizerChanged && fileChanged) {
      if (memo->hash == file->hash && MemoPath(*memo) == file->path)
        Record(base.path, PairingOf(*memo, file->path, file->hash));
      else
        Conflict(base.path, *memo, *file);
    } else if (organizerChanged) {
      const std::string target = MemoPath(*memo);
      std::string path = file->path;
      if (target != path) {
        path = FreePath(target);
        planned_.insert(path);
        Add(StepKind::MoveFile, {}, file->path, path);
      }
      const bool bodyChanged = memo->hash != base.organizerHash;
      if (bodyChanged)
        Add(StepKind::OverwriteFile, memo->recordIds, path);
      Record(base.path, PairingOf(*memo, path, bodyChanged ? memo->hash : file->hash));
    } else if (fileChanged) {
      SendFile(base.path, *file, memo);
    }
  }

  // Memos and files no base pairs: paired by category and title (the same content first when
  // titles repeat), a differing pair left as a conflict, the rest copied. Nothing is deleted.
  void PlanUnpaired() {
    std::vector<const OrganizerMemo*> memos;
    for (std::size_t i = 0; i < organizer_.memos.size(); ++i)
      if (!memoPaired_[i])
        memos.push_back(&organizer_.memos[i]);
    const auto take = [&](bool sameContent) {
      std::erase_if(memos, [&](const OrganizerMemo* memo) {
        const auto found = files_.find(MemoPath(*memo));
        if (found == files_.end() || filePaired_.contains(found->first) ||
            (sameContent && found->second->hash != memo->hash))
          return false;
        filePaired_.insert(found->first);
        if (sameContent)
          Record({}, PairingOf(*memo, found->first, found->second->hash));
        else
          Conflict({}, *memo, *found->second);
        return true;
      });
    };
    take(true);
    take(false);
    for (const OrganizerMemo* memo : memos)
      WriteNewFile({}, *memo);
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
    const auto count = [&](StepKind kind) {
      return static_cast<std::size_t>(std::ranges::count(plan_.steps, kind, &SyncStep::kind));
    };
    const auto tooMany = [&](std::size_t n) { return n > 3 && n * 5 > paired; };
    if (tooMany(count(StepKind::DeleteMemo)))
      deletions.push_back(Guard::MassDeleteMemos);
    if (tooMany(count(StepKind::DeleteFile)))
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
  std::map<std::string, const FolderFile*> files_;
  std::set<std::string> filePaired_;
  std::set<std::string> planned_;
  std::map<RecordId, std::size_t> memoById_;
  std::vector<bool> memoPaired_;
  std::size_t memosGone_ = 0;
};

std::string Ids(const std::vector<RecordId>& ids) {
  std::string text;
  for (const RecordId id : ids)
    text += (text.empty() ? "#" : "+#") + std::to_string(id);
  return text.empty() ? "(new)" : text;
}

std::string_view ReasonName(LeftAloneReason reason) {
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
    line("left alone", (item.path.empty() ? Ids(item.recordIds) : item.path) + ": " +
                           std::string(ReasonName(item.reason)));
  for (const Guard guard : plan.refusals)
    line("refused:", std::string(GuardName(guard)));
  return text;
}

}  // namespace orlisk::sync
