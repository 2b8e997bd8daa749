// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer's category table as the subcommands read and show it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Invocation.h"
#include "link/ViveZir.h"

namespace orlisk::cli {

// A category given by its number, 0 to 7; nullopt for anything else (a name).
std::optional<int16_t> CategoryNumber(std::string_view text);

// Loads the category table, unlocking the organizer when it has to. Returns ExitDone or the
// status of the refusal it reported.
int LoadCategories(Invocation& run, ViveZir& link);

// The eight names, "A, B, ...", for a message.
std::string CategoryList(const ViveZir& link);

inline constexpr const char* NamesNotRead =
    "the organizer's category names were not read: categories are given by their numbers";

// The category as a line shows it: its name, or its number when the names were not read.
std::string CategoryField(const ViveZir& link, const MemoCacheEntry& entry);

}  // namespace orlisk::cli
