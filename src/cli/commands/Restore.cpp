// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk restore: archived memos put back on the organizer, each as the record it was.

#include "cli/Commands.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "archive/MemoRestore.h"
#include "cli/ArchiveAccess.h"
#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "cli/OrganizerList.h"

namespace orlisk::cli {
namespace {

int Restore(Invocation& run) {
  const Arguments& args = run.Args();
  const bool all = args.Has("--all");
  if (all == !args.operands.empty()) {
    return run.Fail(ErrorKind::Usage,
                    "--all or ARCHIVE-IDs, one of them (see orlisk restore --help)");
  }
  std::vector<int64_t> ids;
  for (const std::string& operand : args.operands) {
    int64_t id = 0;
    const auto [end, error] = std::from_chars(operand.data(), operand.data() + operand.size(), id);
    if (error != std::errc() || end != operand.data() + operand.size() || id < 1) {
      return run.Fail(ErrorKind::Usage, "'" + operand + "' is no archive ID (see orlisk archive)");
    }
    ids.push_back(id);
  }
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  // A number that names nothing is a mistake in the command: nothing is restored for it.
  std::string absent;
  for (const int64_t id : ids) {
    const Result<std::optional<ArchivedMemo>> memo = archive->Memo(id);
    if (!memo) {
      return run.Fail(ErrorKind::Archive, "the archive", memo.Reason());
    }
    if (!memo.Value() && absent.find(" " + std::to_string(id) + ",") == std::string::npos) {
      absent += " " + std::to_string(id) + ",";
    }
  }
  if (!absent.empty()) {
    absent.pop_back();
    return run.Fail(
        ErrorKind::NotFound,
        "no memo" + absent + " in the archive (see orlisk archive): nothing was restored");
  }
  return run.InSession([&](ViveZir& link) {
    MemoRestore restore(link.core, link.sessions, link.categories, link.upload);
    const RestoreResult result = restore.RestoreMemos(ArchiveOf(run), ids, all, run.Password());
    if (!result.outcome && result.outcome.Kind() == ErrorKind::Partial) {
      if (result.listCut) {
        return run.Fail(
            ErrorKind::Partial,
            "the organizer lists only " + std::to_string(tag_entry::TableCapacity) + " of its " +
                std::to_string(result.tagsHeld) +
                " entries, so what it holds cannot be checked: nothing was restored. Delete "
                "memos on the organizer until it holds at most " +
                std::to_string(tag_entry::TableCapacity) +
                " entries (deleted ones count until it drops them), then run restore again");
      }
      const std::optional<int32_t> response = RefusalCode(link);
      if (!response) {
        return run.Fail(ErrorKind::Unreachable,
                        "the organizer stopped answering before the last memo of its list: "
                        "nothing was restored");
      }
      return run.RefusedWith(response,
                             "the organizer's list was not read whole: nothing was restored");
    }
    if (result.archiveFailed) {
      return run.Fail(ErrorKind::Archive, "the archive cannot be read: nothing was restored");
    }
    if (!result.listed) {
      return run.Refused(result.outcome.Kind(), link,
                         "the memo list was not read: nothing was restored");
    }
    for (const std::string& name : result.missingCategoryNames) {
      run.Note("no category is named '" + Utf8FromOrganizer(name) +
               "' now: its memos went to the category with their number");
    }
    if (args.Has("--json")) {
      JsonOut out;
      out.BeginObject();
      out.Key(json::Restored);
      out.Number(result.restored);
      out.Key(json::AlreadyThere);
      out.Number(result.alreadyThere);
      out.Key(json::NotRestorable);
      out.Number(result.notRestorable);
      out.Key(json::MissingCategoryNames);
      out.BeginArray();
      for (const std::string& name : result.missingCategoryNames) {
        out.String(Utf8FromOrganizer(name));
      }
      out.EndArray();
      out.EndObject();
      run.Write(out.Text() + "\n");
    } else {
      run.Write(std::to_string(result.restored) + " memos restored, " +
                std::to_string(result.alreadyThere) + " on the organizer already" +
                (result.notRestorable > 0
                     ? ", " + std::to_string(result.notRestorable) + " too long for one memo"
                     : std::string()) +
                "\n");
    }
    if (!result.outcome) {
      return run.Refused(result.outcome.Kind(), link, "the rest was not restored");
    }
    if (result.notRestorable > 0) {
      return run.Fail(ErrorKind::NotStorable,
                      std::to_string(result.notRestorable) +
                          (result.notRestorable == 1 ? " memo is" : " memos are") +
                          " no record the organizer can hold (too long, or no category 0 to 7): "
                          "not restored");
    }
    return ExitDone;
  });
}

}  // namespace

const Subcommand& RestoreCommand() {
  static const Subcommand command = {
      "restore",
      "[--json] [--all | ARCHIVE-ID...]",
      "put archived memos back on the organizer\n"
      "Reads the organizer's list first and sends only the memos it does not hold, each as\n"
      "the record it was; run again after a cut-off restore, it stores no memo twice. An\n"
      "organizer that lists only part of what it holds gets nothing.",
      {{"--all", "", "the last complete download's memos that the organizer no longer holds"},
       {"--json", "",
        "one JSON object of {restored, alreadyThere, notRestorable, missingCategoryNames}"}},
      Restore};
  return command;
}

}  // namespace orlisk::cli
