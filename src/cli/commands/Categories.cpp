// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk categories: the organizer's eight category names.

#include "cli/Commands.h"

#include <string>

#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "cli/OrganizerCategories.h"

namespace orlisk::cli {
namespace {

int Categories(Invocation& run) {
  if (!run.Args().operands.empty()) {
    return run.Fail(ErrorKind::Usage, "no operands are taken (see orlisk categories --help)");
  }
  const bool json = run.Args().Has("--json");
  return run.InSession([&](ViveZir& link) {
    // The names are read from link.categories only after this succeeds; on failure its status is
    // returned and nothing is written to the output.
    if (const int status = LoadCategories(run, link); status != ExitDone) {
      return status;
    }
    JsonOut out;
    std::string lines;
    out.BeginArray();
    // One pass builds both forms, and only the one asked for is written after the loop.
    for (std::size_t n = 0; n < CategoryCount; ++n) {
      const std::string name = link.categories.CategoryName(static_cast<uint8_t>(n));
      lines += std::to_string(n) + "\t" + FieldFromOrganizer(name) + "\n";
      out.BeginObject();
      out.Key(json::Category);
      out.Count(n);
      out.Key(json::CategoryName);
      out.String(Utf8FromOrganizer(name));
      // The same name again under the older key, which the help calls deprecated; scripts that
      // still read it depend on this pair.
      out.Key(json::Name);
      out.String(Utf8FromOrganizer(name));
      out.EndObject();
    }
    out.EndArray();
    run.Write(json ? out.Text() + "\n" : lines);
    return ExitDone;
  });
}

}  // namespace

const Subcommand& CategoriesCommand() {
  static const Subcommand command = {"categories",
                                     "[--json]",
                                     "print the eight category names\n"
                                     "One line each: number and name.",
                                     {{"--json", "",
                                       "one JSON array of {category, categoryName}, and the "
                                       "deprecated name"}},
                                     Categories};
  return command;
}

}  // namespace orlisk::cli
