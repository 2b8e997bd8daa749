// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The options a subcommand takes, and its words read as options and operands.

#include <optional>
#include <string>
#include <vector>

#include "cli/Invocation.h"

namespace orlisk::cli {

// The options of every subcommand that talks to the organizer.
[[nodiscard]] const std::vector<OptionSpec>& LinkOptions();
// --help, which every subcommand takes.
[[nodiscard]] const std::vector<OptionSpec>& HelpOption();
// The link options when the subcommand talks to the organizer, else none.
[[nodiscard]] const std::vector<OptionSpec>& LinkOptionsOf(const Subcommand& command);

// Options may stand anywhere among the operands, as --opt VALUE or --opt=VALUE; after "--"
// everything is an operand, and "-" alone is one.
// nullopt with error set when a word is no option of the subcommand, or one lacks its value.
std::optional<Arguments> ParseArguments(const Subcommand& command,
                                        const std::vector<std::string>& words, std::string& error);

}  // namespace orlisk::cli
