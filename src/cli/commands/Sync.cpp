// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk sync: the organizer and a folder of text files made one set of memos.

#include "cli/Commands.h"

#include <string>

#include "cli/ArchiveAccess.h"
#include "cli/Invocation.h"
#include "sync/ConflictStamp.h"
#include "sync/FolderSync.h"

namespace orlisk::cli {
namespace {

int Report(Invocation& run, ViveZir& link, const sync::SyncReport& report, bool dryRun) {
  // The steps done were written as they were done.
  run.Write(dryRun ? sync::Describe(report.plan) : sync::LeftAloneText(report.plan));
  if (!dryRun && report.outcome && report.done.empty()) {
    run.Write("nothing to sync\n");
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
  request.stepDone = [&run](const std::string& line) {
    run.Write(line + "\n");
    run.Flush();
  };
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
      "[--dry-run] [--resync] [--force] DIR",
      "make the organizer and a folder of text files one set of memos\n"
      "DIR holds one file per memo, CATEGORY/TITLE.txt, as export writes them. An edit on\n"
      "either side goes to the other; a memo edited on both is a conflict: the file keeps\n"
      "its text and the organizer's goes beside it as TITLE.sync-conflict-DATE-TIME.txt.\n"
      "Every version either side had is kept in the archive first. A sync that would delete\n"
      "much, or finds another folder or organizer, writes nothing and says why.",
      {{"--dry-run", "", "print what would be done, and do nothing"},
       {"--resync", "", "pair memos and files afresh by category and title; deletes nothing"},
       {"--force", "", "go on past the guards against deleting many memos or files"}},
      Sync};
  return command;
}

}  // namespace orlisk::cli
