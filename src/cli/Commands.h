// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The subcommands, one file each under commands/: its entry of the table (name, synopsis,
// help text, options, reach) and its run function. Subcommands() lists them.

#include "cli/Invocation.h"

namespace orlisk::cli {

[[nodiscard]] const Subcommand& SendCommand();
[[nodiscard]] const Subcommand& ListCommand();
[[nodiscard]] const Subcommand& GetCommand();
[[nodiscard]] const Subcommand& DeleteCommand();
[[nodiscard]] const Subcommand& CategoriesCommand();
[[nodiscard]] const Subcommand& BackupCommand();
[[nodiscard]] const Subcommand& ArchiveCommand();
[[nodiscard]] const Subcommand& ExportCommand();
[[nodiscard]] const Subcommand& ImportCommand();
[[nodiscard]] const Subcommand& RestoreCommand();
[[nodiscard]] const Subcommand& SyncCommand();

}  // namespace orlisk::cli
