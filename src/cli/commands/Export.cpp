// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk export: the archive written into a folder.

#include "cli/Commands.h"

#include <string>

#include "archive/ArchiveFolder.h"
#include "cli/ArchiveAccess.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"

namespace orlisk::cli {
namespace {

// Writes the whole archive into the one folder named and reports how many memos went there, as a
// line or a JSON object. Export opens the archive, leaves the writing to ExportArchive and turns
// its FolderResult into output and an exit status; no session is opened.
int Export(Invocation& run) {
  if (run.Args().operands.size() != 1) {
    return run.Fail(ErrorKind::Usage, "one DIR is needed (see orlisk export --help)");
  }
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  const FolderResult result = ExportArchive(*archive, run.Args().operands[0]);
  if (!result.ok) {
    // archiveFault tells whose failure it is: the archive's ends with ExitArchive, any other, such
    // as one with DIR, counts as a usage error.
    return run.Fail(result.archiveFault ? ErrorKind::Archive : ErrorKind::Usage, result.problem);
  }
  if (run.Args().Has("--json")) {
    JsonOut out;
    out.BeginObject();
    out.Key(json::Exported);
    out.Number(result.memos);
    out.Key(json::Folder);
    out.AnyText(run.Args().operands[0]);
    out.EndObject();
    run.Write(out.Text() + "\n");
    return ExitDone;
  }
  run.Write(std::to_string(result.memos) + " memos exported\n");
  return ExitDone;
}

}  // namespace

const Subcommand& ExportCommand() {
  static const Subcommand command = {
      "export",
      "[--json] DIR",
      "write the archive into a folder\n"
      "DIR (missing or empty) gets CATEGORY/TITLE.txt for each memo and an index that\n"
      "import reads back without loss.",
      {{"--json", "", "one JSON object of {exported, folder}"}},
      Export,
      Reach::ArchiveOnly};
  return command;
}

}  // namespace orlisk::cli
