// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk backup: the organizer's memos into the archive.

#include "cli/Commands.h"

#include <optional>
#include <string>

#include "archive/ArchiveService.h"
#include "cli/ArchiveAccess.h"
#include "cli/Invocation.h"
#include "cli/OrganizerList.h"

namespace orlisk::cli {
namespace {

int Backup(Invocation& run) {
  if (!run.Args().operands.empty()) {
    return run.Fail(ExitUsage, "no operands are taken (see orlisk backup --help)");
  }
  int status = ExitDone;
  if (OpenArchive(run, status) == nullptr) {
    return status;
  }
  return run.InSession([&](ViveZir& link) {
    if (link.memoList.RefreshMemoList(run.Password()) < 0) {
      return run.Refused(link, "the memo list was not read");
    }
    const std::optional<std::string> cutShort = WalkCutShort(link);
    // Read now: the organizer's code is kept only until the next call.
    const std::optional<int32_t> response = cutShort ? RefusalCode(link) : std::nullopt;
    if (!link.memoList.CategoriesRead()) {
      if (!cutShort) {
        return run.Fail(ExitUnreachable, "nothing was archived: " + std::string(CategoriesNotRead));
      }
      return response ? run.RefusedWith(response, "nothing was archived: the organizer gave " +
                                                      *cutShort + " and not its category names")
                      : run.Fail(ExitUnreachable,
                                 "nothing was archived: the organizer stopped answering after " +
                                     *cutShort);
    }
    Result<ArchiveSummary> summary = ArchiveLastDownload(ArchiveOf(run), link.memoList);
    if (!summary) {
      return run.Fail(ExitArchive, "not archived: " + summary.Reason());
    }
    const bool complete = link.memoList.LastDownloadComplete();
    run.Write(std::to_string(summary.Value().archived) + " memos archived, " +
              std::to_string(summary.Value().added) + " new, " +
              std::to_string(summary.Value().gone) + " gone" +
              (complete ? "" : " (the list was not read whole: none marked gone)") + "\n");
    if (cutShort) {
      return response
                 ? run.RefusedWith(response, "the organizer gave " + *cutShort)
                 : run.Fail(ExitUnreachable, "the organizer stopped answering after " + *cutShort);
    }
    if (link.memoList.TagListCut()) {
      return run.Fail(ExitPartial, CutListText(link.memoList));
    }
    return ExitDone;
  });
}

}  // namespace

const Subcommand& BackupCommand() {
  static const Subcommand command = {
      "backup",
      "",
      "download the organizer's memos into the archive\n"
      "Archives every memo the organizer holds (~/.local/share/Orlisk/archive.sqlite, or\n"
      "under $XDG_DATA_HOME) and prints one line: memos archived, new, gone.",
      {},
      Backup};
  return command;
}

}  // namespace orlisk::cli
