// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk delete: memos by record ID, in one session.

#include "cli/Commands.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Invocation.h"
#include "cli/OrganizerList.h"

namespace orlisk::cli {
namespace {

int Delete(Invocation& run) {
  const Arguments& args = run.Args();
  if (args.operands.empty()) {
    return run.Fail(ExitUsage, "give the record IDs to delete (see orlisk delete --help)");
  }
  std::vector<int32_t> ids;
  std::set<int32_t> seen;
  for (const std::string& operand : args.operands) {
    const std::optional<int32_t> id = RecordId(operand);
    if (!id) {
      return run.Fail(ExitUsage, "'" + operand + "' is no record ID");
    }
    if (seen.insert(*id).second) {
      ids.push_back(*id);
    }
  }
  return run.InSession([&](ViveZir& link) {
    if (const int status = RefreshTags(run, link); status != ExitDone) {
      return status;
    }
    int status = ExitDone;
    std::vector<int32_t> marked;
    for (const int32_t id : ids) {
      if (link.memoList.MarkForDeletion(id)) {
        marked.push_back(id);
      } else if (!link.memoList.FindTag(id) && link.memoList.TagListCut()) {
        status = run.Fail(ExitPartial, "memo " + std::to_string(id) +
                                           " is not in the list: " + CutListText(link.memoList));
      } else if (!link.memoList.FindTag(id)) {
        status = run.Fail(ExitNotFound, "no memo " + std::to_string(id) + " on the organizer");
      } else {
        status = run.Fail(ExitUnreachable, "memo " + std::to_string(id) +
                                               " was not deleted: no more marks fit one session");
      }
    }
    if (marked.empty()) {
      return status;
    }
    // The marks go with the next download of the tag list, whose answer then shows which
    // memos are gone: those are the ones the organizer deleted.
    const int before = run.MessagesShown();
    if (link.memoList.RefreshTagList(run.Password()) < 0) {
      return run.Refused(link, "no memo was deleted");
    }
    std::string deleted;
    std::size_t kept = 0;
    for (const int32_t id : marked) {
      if (link.memoList.FindTag(id)) {
        ++kept;
      } else {
        deleted += "deleted " + std::to_string(id) + "\n";
      }
    }
    run.Write(deleted);
    if (kept == 0) {
      return status;
    }
    const std::string lost =
        std::to_string(kept) + " of " + std::to_string(marked.size()) + " memos were not deleted";
    if (run.MessagesShown() > before) {
      return run.Refused(link, lost);  // the organizer's message said why
    }
    return run.Fail(ExitUnreachable, lost + ": the organizer did not confirm");
  });
}

}  // namespace

const Subcommand& DeleteCommand() {
  static const Subcommand command = {
      "delete",
      "ID...",
      "delete memos by record ID\n"
      "Deletes them on the organizer in one session and prints a line for each one deleted.",
      {},
      Delete};
  return command;
}

}  // namespace orlisk::cli
