// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk backup: the organizer's memos into the archive.

#include "cli/Commands.h"

#include <optional>
#include <string>

#include "archive/ArchiveService.h"
#include "cli/ArchiveAccess.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "cli/OrganizerList.h"

namespace orlisk::cli {
namespace {

// Downloads the organizer's memos into the archive and reports the counts as one line or one JSON
// object. Backup opens the archive, then reads the list within one session, hands that download to
// ArchiveLastDownload and settles the exit status last. A download that broke off is still
// archived as far as it came, provided the category names were read, but ends with a failure
// status. BackupCommand is the table entry that leads to Backup.
int Backup(Invocation& run) {
  if (!run.Args().operands.empty()) {
    return run.Fail(ErrorKind::Usage, "no operands are taken (see orlisk backup --help)");
  }
  int status = ExitDone;
  // Opened ahead of the session, so an archive that cannot be opened ends the command before
  // anything is downloaded. The pointer is only tested here; ArchiveOf(run) reaches the archive
  // later.
  if (OpenArchive(run, status) == nullptr) {
    return status;
  }
  return run.InSession([&](ViveZir& link) {
    if (const Result<int16_t> listed = link.memoList.RefreshMemoList(run.Password()); !listed) {
      return run.Refused(listed.Kind(), link, "the memo list was not read");
    }
    const std::optional<std::string> cutShort = WalkCutShort(link);
    // Read now: the organizer's code is kept only until the next call.
    const std::optional<int32_t> response = cutShort ? RefusalCode(link) : std::nullopt;
    // Without the category names nothing is archived, even if memos arrived. The message depends
    // on how the walk ended: whole, cut short with a code from the organizer, or cut short without
    // one.
    if (!link.memoList.CategoriesRead()) {
      if (!cutShort) {
        return run.Fail(ErrorKind::Unreachable,
                        "nothing was archived: " + std::string(CategoriesNotRead));
      }
      return response ? run.RefusedWith(response, "nothing was archived: the organizer gave " +
                                                      *cutShort + " and not its category names")
                      : run.Fail(ErrorKind::Unreachable,
                                 "nothing was archived: the organizer stopped answering after " +
                                     *cutShort);
    }
    Result<ArchiveSummary> summary = ArchiveLastDownload(ArchiveOf(run), link.memoList);
    if (!summary) {
      return run.Fail(ErrorKind::Archive, "not archived: " + summary.Reason());
    }
    const bool complete = link.memoList.LastDownloadComplete();
    if (run.Args().Has("--json")) {
      JsonOut out;
      out.BeginObject();
      out.Key(json::Archived);
      out.Number(summary.Value().archived);
      out.Key(json::New);
      out.Number(summary.Value().added);
      out.Key(json::Gone);
      out.Number(summary.Value().gone);
      out.Key(json::Complete);
      out.Bool(complete);
      out.EndObject();
      run.Write(out.Text() + "\n");
    } else {
      run.Write(std::to_string(summary.Value().archived) + " memos archived, " +
                std::to_string(summary.Value().added) + " new, " +
                std::to_string(summary.Value().gone) + " gone" +
                (complete ? "" : " (the list was not read whole: none marked gone)") + "\n");
    }
    // The status is settled after the report is written, so the counts are printed even when the
    // command fails. If the walk was cut short and the tag list is cut as well, the walk decides
    // the status.
    if (cutShort) {
      return response ? run.RefusedWith(response, "the organizer gave " + *cutShort)
                      : run.Fail(ErrorKind::Unreachable,
                                 "the organizer stopped answering after " + *cutShort);
    }
    if (link.memoList.TagListCut()) {
      return run.Fail(ErrorKind::Partial, CutListText(link.memoList));
    }
    return ExitDone;
  });
}

}  // namespace

const Subcommand& BackupCommand() {
  static const Subcommand command = {
      "backup",
      "[--json]",
      "download the organizer's memos into the archive\n"
      "Archives every memo the organizer holds (~/.local/share/Orlisk/archive.sqlite, or\n"
      "under $XDG_DATA_HOME) and prints one line: memos archived, new, gone.",
      {{"--json", "", "one JSON object of {archived, new, gone, complete}"}},
      Backup};
  return command;
}

}  // namespace orlisk::cli
