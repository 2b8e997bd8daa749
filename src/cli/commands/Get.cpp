// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk get: one memo's body on standard output.

#include "cli/Commands.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/OrganizerCategories.h"
#include "cli/OrganizerList.h"

namespace orlisk::cli {
namespace {

// Fetches one memo by its record ID, writing the body to the output and its title and category to
// the error stream. Get checks the ID before opening a session, then loads the tag list, looks the
// ID up in it and only then reads the memo itself.
int Get(Invocation& run) {
  const Arguments& args = run.Args();
  if (args.operands.size() != 1) {
    return run.Fail(ExitUsage, "one record ID is taken (see orlisk get --help)");
  }
  const std::optional<int32_t> id = RecordId(args.operands[0]);
  if (!id) {
    return run.Fail(ExitUsage, "'" + args.operands[0] + "' is no record ID");
  }
  return run.InSession([&](ViveZir& link) {
    if (const int status = RefreshTags(run, link); status != ExitDone) {
      return status;
    }
    // An ID missing from a cut list may still be on the organizer, so that ends with ExitPartial;
    // only a list that is not cut supports ExitNotFound.
    if (!link.memoList.FindTag(*id)) {
      if (link.memoList.TagListCut()) {
        return run.Fail(ExitPartial, "memo " + std::to_string(*id) +
                                         " is not in the list: " + CutListText(link.memoList));
      }
      return run.Fail(ExitNotFound, "no memo " + std::to_string(*id) + " on the organizer");
    }
    // The name of the memo's category comes with the table a tag download has just loaded.
    MemoCacheEntry entry;
    if (!link.memoList.ReadMemo(*id, entry)) {
      return run.Refused(link, "memo " + std::to_string(*id) + " was not read");
    }
    const std::string_view body = BodyOf(entry);
    run.Write(args.Has("--raw") ? std::string(body) : Utf8FromOrganizer(body));
    // Without the names the category is shown by its number: a memo in category 3 gets "Category:
    // 3".
    const std::string category = link.memoList.CategoriesRead()
                                     ? ForMessage(Utf8FromOrganizer(entry.categoryName))
                                     : std::to_string(entry.category);
    const std::string about = "Title: " + ForMessage(Utf8FromOrganizer(TitleOf(entry))) +
                              "\nCategory: " + category + "\n";
    // Kept off the output, so that a body redirected into a file holds nothing but the memo.
    std::fputs(about.c_str(), run.Term().err);
    // The body is already written by now; missing category names still make the command end with
    // ExitUnreachable.
    return link.memoList.CategoriesRead() ? ExitDone : run.Fail(ExitUnreachable, NamesNotRead);
  });
}

}  // namespace

const Subcommand& GetCommand() {
  static const Subcommand command = {
      "get",
      "ID [--raw]",
      "print one memo's body\n"
      "The body of memo ID in UTF-8, with its line ends as stored; its title and category go\n"
      "to standard error.",
      {{"--raw", "", "the organizer's bytes exactly as stored"}},
      Get};
  return command;
}

}  // namespace orlisk::cli
