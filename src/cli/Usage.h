// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What --help says: each subcommand's own text, and the subcommands' part of orlisk --help
// (SubcommandUsage, Cli.h), all from the table.

#include <string>

#include "cli/Invocation.h"

namespace orlisk::cli {

// orlisk SUBCOMMAND --help: the usage line, what it does, and every option it takes.
[[nodiscard]] std::string SubcommandHelp(const Subcommand& command);

}  // namespace orlisk::cli
