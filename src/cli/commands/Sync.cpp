// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk sync: the organizer and a folder of text files made one set of memos.

#include "cli/Commands.h"

#include <algorithm>
#include <string>

#include "cli/ArchiveAccess.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "sync/ConflictStamp.h"
#include "sync/FolderSync.h"

namespace orlisk::cli {
namespace {

// The words --json gives for why something was left alone or refused, and for how it ended.
std::string_view ReasonWord(sync::LeftAloneReason reason) {
  using sync::LeftAloneReason;
  switch (reason) {
    case LeftAloneReason::Conflict:
      return "conflict";
    case LeftAloneReason::ConflictPending:
      return "conflictPending";
    case LeftAloneReason::Ignored:
      return "ignored";
    case LeftAloneReason::Unreadable:
      return "unreadable";
    case LeftAloneReason::NotArchived:
      return "notArchived";
    case LeftAloneReason::ListCut:
      return "listCut";
    case LeftAloneReason::UnknownCategory:
      return "unknownCategory";
    case LeftAloneReason::PartsMissing:
      return "partsMissing";
    case LeftAloneReason::ConflictCopiesFull:
      return "conflictCopiesFull";
    case LeftAloneReason::ConflictCopyNameTaken:
      return "conflictCopyNameTaken";
  }
  return "unknown";
}

std::string_view GuardWord(sync::Guard guard) {
  switch (guard) {
    case sync::Guard::OrganizerEmpty:
      return "organizerEmpty";
    case sync::Guard::FolderEmpty:
      return "folderEmpty";
    case sync::Guard::MassDeleteMemos:
      return "massDeleteMemos";
    case sync::Guard::MassDeleteFiles:
      return "massDeleteFiles";
    case sync::Guard::RecordsGone:
      return "recordsGone";
  }
  return "unknown";
}

std::string_view OutcomeWord(const sync::SyncReport& report) {
  if (report.outcome) {
    return report.conflicts > 0 ? "conflict" : "done";
  }
  switch (report.outcome.Kind()) {
    case ErrorKind::Guarded:
      return "guarded";
    case ErrorKind::Folder:
      return "folder";
    case ErrorKind::Archive:
      return "archive";
    case ErrorKind::Partial:
      return "partial";
    case ErrorKind::Unreachable:
      return "unreachable";
    case ErrorKind::Locked:
      return "locked";
    case ErrorKind::Refused:
      return "refused";
    case ErrorKind::NoRoom:
      return "noRoom";
    case ErrorKind::Stopped:
      return "stopped";
    default:
      return "failed";
  }
}

// Lines as a JSON array of strings.
void Lines(JsonOut& out, const std::string& text) {
  out.BeginArray();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    out.AnyText(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  out.EndArray();
}

// The whole report as one JSON object, for --json.
void WriteReport(Invocation& run, const sync::SyncReport& report, bool dryRun) {
  JsonOut out;
  out.BeginObject();
  out.Key(json::Folder);
  out.AnyText(run.Args().operands.front());
  out.Key(json::DryRun);
  out.Bool(dryRun);
  out.Key(json::Paired);
  out.Bool(report.paired);
  sync::SyncPlan steps;
  steps.steps = report.plan.steps;
  out.Key(json::Planned);
  Lines(out, sync::Describe(steps));
  out.Key(json::Done);
  out.BeginArray();
  for (const std::string& line : report.done) {
    out.AnyText(line);
  }
  out.EndArray();
  out.Key(json::LeftAlone);
  out.BeginArray();
  for (const sync::LeftAlone& item : report.plan.leftAlone) {
    out.BeginObject();
    out.Key(json::Path);
    item.path.empty() ? out.Null() : out.AnyText(item.path);
    out.Key(json::RecordIds);
    out.BeginArray();
    for (const sync::RecordId id : item.recordIds) {
      out.Number(id);
    }
    out.EndArray();
    out.Key(json::Reason);
    out.String(ReasonWord(item.reason));
    out.Key(json::Why);
    out.String(sync::LeftAloneWhy(item.reason));
    out.EndObject();
  }
  out.EndArray();
  out.Key(json::Refusals);
  out.BeginArray();
  for (const sync::Guard guard : report.plan.refusals) {
    out.BeginObject();
    out.Key(json::Reason);
    out.String(GuardWord(guard));
    out.Key(json::Why);
    out.String(sync::GuardWhy(guard));
    out.EndObject();
  }
  out.EndArray();
  out.Key(json::Conflicts);
  out.Count(report.conflicts);
  out.Key(json::Outcome);
  out.String(OutcomeWord(report));
  if (!report.outcome && !report.outcome.Reason().empty()) {
    out.Key(json::Why);
    out.AnyText(report.outcome.Reason());
  }
  out.EndObject();
  run.Write(out.Text() + "\n");
}

int Report(Invocation& run, ViveZir& link, const sync::SyncReport& report, bool dryRun) {
  if (run.Args().Has("--json")) {
    WriteReport(run, report, dryRun);
  } else {
    // The steps done were written as they were done.
    run.Write(dryRun ? sync::Describe(report.plan) : sync::LeftAloneText(report.plan));
    if (!dryRun && report.outcome && report.done.empty()) {
      run.Write("nothing to sync\n");
    }
  }
  const Status& outcome = report.outcome;
  if (!outcome) {
    switch (outcome.Kind()) {
      case ErrorKind::Unreachable:
      case ErrorKind::Refused:
      case ErrorKind::Locked:
      case ErrorKind::NoRoom:
        if (outcome.Reason().empty()) {
          return run.Refused(outcome.Kind(), link, "the sync stopped there");
        }
        return run.Fail(outcome.Kind(), outcome.Reason());
      default:
        return run.Fail(outcome.Kind(), outcome.Reason());
    }
  }
  if (report.conflicts > 0) {
    return run.Fail(ErrorKind::Conflict,
                    std::to_string(report.conflicts) +
                        (report.conflicts == 1 ? " memo is" : " memos are") +
                        " left as conflicts: each file kept its text, the organizer's is in the "
                        "file beside it; delete that copy and sync again to send the file's");
  }
  return ExitDone;
}

int Sync(Invocation& run) {
  const Arguments& args = run.Args();
  if (args.operands.size() != 1) {
    return run.Fail(ErrorKind::Usage, "give the folder to sync with (see orlisk sync --help)");
  }
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  FileArchiveService& service = ArchiveOf(run);
  sync::SyncRequest request;
  request.folder = args.operands.front();
  request.dryRun = args.Has("--dry-run");
  request.resync = args.Has("--resync");
  request.force = args.Has("--force");
  request.password = run.Password();
  request.now = service.Now();
  request.stamp = sync::ConflictStamp(request.now);
  // Each step said when done, so what a sync cut off did is on the terminal.
  // With --json, the report's one document at the end says them.
  if (!args.Has("--json")) {
    request.stepDone = [&run](const std::string& line) {
      run.Write(line + "\n");
      run.Flush();
    };
  }
  {
    const SignalStop signals;
    request.stop = SignalStop::Flag();
    status = run.InSession([&](ViveZir& link) {
      sync::FolderSync folderSync(link, *archive, service.SyncLockPath());
      return Report(run, link, folderSync.Run(request), request.dryRun);
    });
  }
  return run.EndBySignal(status);
}

}  // namespace

const Subcommand& SyncCommand() {
  static const Subcommand command = {
      "sync",
      "[--dry-run] [--resync] [--force] [--json] DIR",
      "make the organizer and a folder of text files one set of memos\n"
      "DIR holds one file per memo, CATEGORY/TITLE.txt, as export writes them. An edit on\n"
      "either side goes to the other; a memo edited on both is a conflict: the file keeps\n"
      "its text and the organizer's goes beside it as TITLE.sync-conflict-DATE-TIME.txt.\n"
      "Every version either side had is kept in the archive first. A sync that would delete\n"
      "much, or finds another folder or organizer, writes nothing and says why.",
      {{"--dry-run", "", "print what would be done, and do nothing"},
       {"--resync", "", "pair memos and files afresh by category and title; deletes nothing"},
       {"--force", "", "go on past the guards against deleting many memos or files"},
       {"--json", "",
        "no line a step: at the end one JSON object of {folder, dryRun, paired, planned, done, "
        "leftAlone, refused, conflicts, outcome}"}},
      Sync};
  return command;
}

}  // namespace orlisk::cli
