// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Where orlisk's programs look for the modules they load (the window, the settings store, the
// web browser): beside the running program, in ../lib/orlisk/, and nowhere else once installed
// or copied, since a copy must never load code from the folder it was built in (gone or
// writable by others by then). A program run where the build made it also finds the build's
// modules through a note beside it, "<program>.modules", one absolute path a line, which the
// build writes and nothing installs.

#include <filesystem>
#include <string_view>
#include <vector>

namespace orlisk {

// The places to try for the module file moduleName (a file name, no folder), in order.
[[nodiscard]] std::vector<std::filesystem::path> ModulePlaces(std::string_view moduleName);

}  // namespace orlisk
