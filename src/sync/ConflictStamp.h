// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <string>

namespace orlisk::sync {

// The local time now (seconds since 1970) as conflict copies are named, YYYYMMDD-HHMMSS: the
// stamp of a SyncRequest. "00000000-000000" for a time the system cannot give locally.
[[nodiscard]] std::string ConflictStamp(int64_t now);

}  // namespace orlisk::sync
