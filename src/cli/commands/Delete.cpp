// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk delete: memos by record ID, in one session.

#include "cli/Commands.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "cli/OrganizerList.h"

namespace orlisk::cli {
namespace {

// A memo that was not deleted: its record ID, a word for scripts and the sentence said.
struct NotDeleted {
  int32_t id;
  // A view, so the text must outlive the record. The callers here pass string literals, which last
  // as long as the program.
  std::string_view reason;
  std::string why;
};

// What --json reports of a delete.
void WriteDeleted(Invocation& run, const std::vector<int32_t>& deleted,
                  const std::vector<NotDeleted>& notDeleted) {
  // Both keys are written even when their lists are empty, so a script can read either without
  // testing for it first.
  JsonOut out;
  out.BeginObject();
  out.Key(json::Deleted);
  out.BeginArray();
  for (const int32_t id : deleted) {
    out.Number(id);
  }
  out.EndArray();
  out.Key(json::NotDeleted);
  out.BeginArray();
  for (const NotDeleted& memo : notDeleted) {
    out.BeginObject();
    out.Key(json::RecordId);
    out.Number(memo.id);
    out.Key(json::Reason);
    out.String(memo.reason);
    out.Key(json::Why);
    out.String(memo.why);
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
  run.Write(out.Text() + "\n");
}

// Works in two downloads of the tag list: the first shows which IDs exist and can be marked, the
// second carries the marks and shows what is left. All operands are checked before the session, so
// one bad ID stops the command before any memo is marked.
int Delete(Invocation& run) {
  const Arguments& args = run.Args();
  if (args.operands.empty()) {
    return run.Fail(ErrorKind::Usage, "give the record IDs to delete (see orlisk delete --help)");
  }
  std::vector<int32_t> ids;
  std::set<int32_t> seen;
  for (const std::string& operand : args.operands) {
    const std::optional<int32_t> id = RecordId(operand);
    if (!id) {
      return run.Fail(ErrorKind::Usage, "'" + operand + "' is no record ID");
    }
    // A repeated ID is taken once, in the place it was first given: 7 9 7 becomes 7, 9. Otherwise
    // it would be marked, reported and counted twice.
    if (seen.insert(*id).second) {
      ids.push_back(*id);
    }
  }
  return run.InSession([&](ViveZir& link) {
    if (const int status = RefreshTags(run, link); status != ExitDone) {
      return status;
    }
    const bool json = run.Args().Has("--json");
    int status = ExitDone;
    std::vector<int32_t> marked;
    std::vector<NotDeleted> notDeleted;
    // Records one failure and lets the loop go on to the other IDs. Fail has to run before why is
    // moved into the list. The status kept is that of the last failure.
    const auto refuse = [&](int32_t id, ErrorKind kind, std::string_view reason, std::string why) {
      status = run.Fail(kind, why);
      notDeleted.push_back({id, reason, std::move(why)});
    };
    for (const int32_t id : ids) {
      // When marking fails, the tag list tells why. An ID missing from a cut list may still exist,
      // so that is Partial; missing from a whole list it is NotFound; an ID that is listed found
      // no mark left.
      if (link.memoList.MarkForDeletion(id)) {
        marked.push_back(id);
      } else if (!link.memoList.FindTag(id) && link.memoList.TagListCut()) {
        refuse(id, ErrorKind::Partial, "notListed",
               "memo " + std::to_string(id) + " is not in the list: " + CutListText(link.memoList));
      } else if (!link.memoList.FindTag(id)) {
        refuse(id, ErrorKind::NotFound, "notFound",
               "no memo " + std::to_string(id) + " on the organizer");
      } else {
        refuse(id, ErrorKind::Unreachable, "noMarkLeft",
               "memo " + std::to_string(id) + " was not deleted: no more marks fit one session");
      }
    }
    // With nothing marked, a second download would delete nothing, so the command ends here with
    // the status of the last refusal.
    if (marked.empty()) {
      if (json) {
        WriteDeleted(run, {}, notDeleted);
      }
      return status;
    }
    // The marks go with the next download of the tag list, whose answer then shows which
    // memos are gone: those are the ones the organizer deleted.
    if (const Result<int16_t> listed = link.memoList.RefreshTagList(run.Password()); !listed) {
      return run.Refused(listed.Kind(), link, "no memo was deleted");
    }
    std::string deleted;
    std::vector<int32_t> deletedIds;
    std::size_t kept = 0;
    for (const int32_t id : marked) {
      // With 7 and 9 marked and 9 still listed, 7 is reported as deleted, kept is 1 and the
      // message begins "1 of 2 memos were not deleted".
      if (link.memoList.FindTag(id)) {
        ++kept;
        // These follow the IDs refused earlier, so notDeleted is not in the order of the operands.
        notDeleted.push_back({id, "notConfirmed", "the organizer did not delete it"});
      } else {
        deleted += "deleted " + std::to_string(id) + "\n";
        deletedIds.push_back(id);
      }
    }
    if (json) {
      WriteDeleted(run, deletedIds, notDeleted);
    } else {
      run.Write(deleted);
    }
    // The status may still be a failure here: an ID refused before the download keeps the command
    // from ending as done.
    if (kept == 0) {
      return status;
    }
    const std::string lost =
        std::to_string(kept) + " of " + std::to_string(marked.size()) + " memos were not deleted";
    if (const Status& marks = link.memoList.MarksSent(); !marks && marks.Reason().empty()) {
      return run.Refused(marks.Kind(), link, lost);  // the organizer's message said why
    }
    return run.Fail(ErrorKind::Unreachable, lost + ": the organizer did not confirm");
  });
}

}  // namespace

const Subcommand& DeleteCommand() {
  static const Subcommand command = {
      "delete",
      "[--json] ID...",
      "delete memos by record ID\n"
      "Deletes them on the organizer in one session and prints a line for each one deleted.",
      {{"--json", "",
        "one JSON object of {deleted, notDeleted}: the record IDs deleted, and {recordId, "
        "reason, why} for each one not deleted"}},
      Delete};
  return command;
}

}  // namespace orlisk::cli
