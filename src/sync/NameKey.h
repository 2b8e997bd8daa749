// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The key of a file name on a case-insensitive, normalising file system: two names with the same
// key are one file there, so the planner never gives a new file a name whose key is taken.
// For now only ASCII letters are folded; NFC and full case folding replace this (same name,
// same signature), until then "É" and "é" get two keys.

#include <string>
#include <string_view>

namespace orlisk::sync {

[[nodiscard]] std::string NameKey(std::string_view name);

}  // namespace orlisk::sync
