// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk import: a folder that export wrote, read into the archive.

#include "cli/Commands.h"

#include <string>

#include "archive/ArchiveFolder.h"
#include "cli/ArchiveAccess.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"

namespace orlisk::cli {
namespace {

// Reads a folder written by export into the archive and reports what the merge did. Import opens
// the archive, leaves the reading to ImportArchive and turns the returned FolderResult into a
// summary line or a JSON object, or into a failure status; no session is opened.
int Import(Invocation& run) {
  if (run.Args().operands.size() != 1) {
    return run.Fail(ErrorKind::Usage, "one DIR is needed (see orlisk import --help)");
  }
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  const FolderResult result = ImportArchive(*archive, run.Args().operands[0]);
  if (!result.ok) {
    // A fault of the archive and a fault of the folder end with different statuses, ExitArchive
    // and ExitUsage, so a script can tell which of the two to look at.
    return run.Fail(result.archiveFault ? ErrorKind::Archive : ErrorKind::Usage, result.problem);
  }
  if (run.Args().Has("--json")) {
    JsonOut out;
    out.BeginObject();
    out.Key(json::Imported);
    // The merge counts are reported apart: memos added, memos left unchanged because they were
    // there, and memos merged.
    out.Number(result.merge.added);
    out.Key(json::AlreadyThere);
    out.Number(result.merge.unchanged);
    out.Key(json::Merged);
    out.Number(result.merge.merged);
    out.Key(json::Folder);
    out.AnyText(run.Args().operands[0]);
    out.EndObject();
    run.Write(out.Text() + "\n");
    return ExitDone;
  }
  // The plain form leaves its wording to ImportSummary, which gets the same merge counts as the
  // JSON above.
  run.Write(ImportSummary(result.merge) + "\n");
  return ExitDone;
}

}  // namespace

const Subcommand& ImportCommand() {
  static const Subcommand command = {"import",
                                     "[--json] DIR",
                                     "read a folder that export wrote into the archive",
                                     {{"--json", "",
                                       "one JSON object of {imported, alreadyThere, merged, "
                                       "folder}"}},
                                     Import,
                                     Reach::ArchiveOnly};
  return command;
}

}  // namespace orlisk::cli
