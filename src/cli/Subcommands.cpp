// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The table of subcommands. Adding one is a file under commands/ with its entry and its
// function, and a line here; options, sessions, the password and exit statuses come from
// Invocation.

#include "cli/Commands.h"
#include "cli/Invocation.h"

namespace orlisk::cli {

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> table = {
      SendCommand(),       ListCommand(),    GetCommand(),     DeleteCommand(),
      CategoriesCommand(), BackupCommand(),  ArchiveCommand(), ExportCommand(),
      ImportCommand(),     RestoreCommand(), SyncCommand(),
  };
  return table;
}

}  // namespace orlisk::cli
