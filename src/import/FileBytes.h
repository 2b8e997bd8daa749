// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Whole files into memory, for the importers. Paths are UTF-8.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orlisk {

// The bytes of a regular file; nullopt when it is none, or cannot be opened or read to its end.
[[nodiscard]] std::optional<std::vector<uint8_t>> ReadFileBytes(std::string_view path);

}  // namespace orlisk
