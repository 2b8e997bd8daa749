// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string_view>

#include "sync/SyncState.h"

namespace orlisk::sync {

// The hash of a file's bytes, or of a memo's text as UTF-8: "sha256:" and 64 hex digits.
[[nodiscard]] ContentHash HashOf(std::string_view bytes);

}  // namespace orlisk::sync
