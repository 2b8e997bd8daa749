// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk list: the organizer's memos, one line or one JSON object each.

#include "cli/Commands.h"

#include <string>

#include "cli/ArchiveAccess.h"
#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "cli/OrganizerCategories.h"
#include "cli/OrganizerList.h"

namespace orlisk::cli {
namespace {

// The memos of the last download in the order of the tag list: record ID and entry.
template <typename Each>
void ForEachMemo(const ViveZir& link, Each each) {
  // Walks the cache the last download filled, so RefreshMemoList must have succeeded before; an
  // empty cache calls each for nothing.
  for (const MemoCacheEntry& entry : link.memoList.Cache().entries) {
    each(entry.recordId, entry);
  }
}

// Downloads the whole memo list in one session, archives it unless told not to, and then prints it
// from the cache. The printing comes before the final status, so a list that is known to be
// incomplete is still shown.
int List(Invocation& run) {
  if (!run.Args().operands.empty()) {
    return run.Fail(ErrorKind::Usage, "no operands are taken (see orlisk list --help)");
  }
  const bool json = run.Args().Has("--json");
  const bool archive = !run.Args().Has("--no-archive");
  return run.InSession([&](ViveZir& link) {
    if (const Result<int16_t> listed = link.memoList.RefreshMemoList(run.Password()); !listed) {
      return run.Refused(listed.Kind(), link, "the memo list was not read");
    }
    // A walk that broke off prints no memos and ends with WalkFailure's status. What did arrive is
    // still archived if the category names were read.
    if (const std::optional<std::string> got = WalkCutShort(link)) {
      const int status = WalkFailure(run, link, *got);
      if (archive && link.memoList.CategoriesRead()) {
        ArchiveRead(run, link);
      }
      return status;
    }
    // Memos are archived only along with their category names; without these the list is still
    // printed, but the archive is left alone.
    if (archive && link.memoList.CategoriesRead()) {
      ArchiveRead(run, link);
    }
    // What a cut list names is printed, and the status says it is not the whole organizer.
    const auto ended = [&run, &link] {
      // A cut list is tested first, so it decides the status when the category names are missing
      // too.
      if (link.memoList.TagListCut()) {
        return run.Fail(ErrorKind::Partial, CutListText(link.memoList));
      }
      return link.memoList.CategoriesRead() ? ExitDone
                                            : run.Fail(ErrorKind::Unreachable, NamesNotRead);
    };
    if (!json) {
      std::string lines;
      ForEachMemo(link, [&](int32_t id, const MemoCacheEntry& entry) {
        // The length counts the bytes the organizer stores, before any conversion, so it can
        // differ from the length of the UTF-8 body in the JSON form.
        lines += std::to_string(id) + "\t" + CategoryField(link, entry) + "\t" +
                 FieldFromOrganizer(TitleOf(entry)) + "\t" + std::to_string(BodyOf(entry).size()) +
                 "\n";
      });
      run.Write(lines);
      return ended();
    }
    JsonOut out;
    out.BeginArray();
    ForEachMemo(link, [&](int32_t id, const MemoCacheEntry& entry) {
      out.BeginObject();
      out.Key(json::RecordId);
      out.Number(id);
      // The older keys id and length repeat recordId and bodyLength; the help names them as
      // deprecated, and scripts may still read them.
      out.Key(json::Id);
      out.Number(id);
      out.Key(json::Category);
      out.Number(entry.category);
      // When the names were not read the key is left out altogether, and category still gives the
      // number.
      if (link.memoList.CategoriesRead()) {
        out.Key(json::CategoryName);
        out.String(Utf8FromOrganizer(entry.categoryName));
      }
      out.Key(json::Title);
      out.String(Utf8FromOrganizer(TitleOf(entry)));
      out.Key(json::Body);
      out.String(Utf8FromOrganizer(BodyOf(entry)));
      out.Key(json::BodyLength);
      out.Count(BodyOf(entry).size());
      out.Key(json::Length);
      out.Count(BodyOf(entry).size());
      out.EndObject();
    });
    out.EndArray();
    run.Write(out.Text() + "\n");
    return ended();
  });
}

}  // namespace

const Subcommand& ListCommand() {
  static const Subcommand command = {
      "list",
      "[--json] [--no-archive]",
      "list the organizer's memos\n"
      "One line each: record ID, category name, title, body length. The memos downloaded go\n"
      "into the archive, as backup puts them (--no-archive: nothing is archived).",
      {{"--json", "",
        "one JSON array of {recordId, category, categoryName, title, body, bodyLength}, and "
        "the deprecated id and length"},
       {"--no-archive", "", "archive nothing of what is downloaded"}},
      List};
  return command;
}

}  // namespace orlisk::cli
