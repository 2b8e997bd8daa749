// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk list: the organizer's memos, one line or one JSON object each.

#include "cli/Commands.h"

#include <string>

#include "cli/ArchiveAccess.h"
#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/OrganizerCategories.h"
#include "cli/OrganizerList.h"

namespace orlisk::cli {
namespace {

// The memos of the last download in the order of the tag list: record ID and entry.
template <typename Each>
void ForEachMemo(const ViveZir& link, Each each) {
  for (const MemoCacheEntry& entry : link.memoList.Cache().entries) {
    each(entry.recordId, entry);
  }
}

int List(Invocation& run) {
  if (!run.Args().operands.empty()) {
    return run.Fail(ExitUsage, "no operands are taken (see orlisk list --help)");
  }
  const bool json = run.Args().Has("--json");
  return run.InSession([&](ViveZir& link) {
    if (link.memoList.RefreshMemoList(run.Password()) < 0) {
      return run.Refused(link, "the memo list was not read");
    }
    if (const std::optional<std::string> got = WalkCutShort(link)) {
      const int status = WalkFailure(run, link, *got);
      if (link.memoList.CategoriesRead()) {
        ArchiveRead(run, link);
      }
      return status;
    }
    if (link.memoList.CategoriesRead()) {
      ArchiveRead(run, link);
    }
    // What a cut list names is printed, and the status says it is not the whole organizer.
    const auto ended = [&run, &link] {
      if (link.memoList.TagListCut()) {
        return run.Fail(ExitPartial, CutListText(link.memoList));
      }
      return link.memoList.CategoriesRead() ? ExitDone : run.Fail(ExitUnreachable, NamesNotRead);
    };
    if (!json) {
      std::string lines;
      ForEachMemo(link, [&](int32_t id, const MemoCacheEntry& entry) {
        lines += std::to_string(id) + "\t" + CategoryField(link, entry) + "\t" +
                 FieldFromOrganizer(TitleOf(entry)) + "\t" + std::to_string(BodyOf(entry).size()) +
                 "\n";
      });
      run.Write(lines);
      return ended();
    }
    JsonWriter out;
    out.BeginArray();
    ForEachMemo(link, [&](int32_t id, const MemoCacheEntry& entry) {
      out.BeginObject();
      out.Key("id");
      out.Number(id);
      out.Key("category");
      out.Number(entry.category);
      if (link.memoList.CategoriesRead()) {
        out.Key("categoryName");
        out.String(Utf8FromOrganizer(entry.categoryName));
      }
      out.Key("title");
      out.String(Utf8FromOrganizer(TitleOf(entry)));
      out.Key("body");
      out.String(Utf8FromOrganizer(BodyOf(entry)));
      out.Key("length");
      out.Number(static_cast<int64_t>(BodyOf(entry).size()));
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
      "[--json]",
      "list the organizer's memos\n"
      "One line each: record ID, category name, title, body length.",
      {{"--json", "", "one JSON array of {id, category, categoryName, title, body, length}"}},
      List};
  return command;
}

}  // namespace orlisk::cli
