// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The archive of the subcommands: the file under the user's data folder, opened once a run.

#include <optional>

#include "archive/ArchiveService.h"
#include "cli/Invocation.h"
#include "link/ViveZir.h"

namespace orlisk::cli {

// The archive of this run, opened at the first ask.
FileArchiveService& ArchiveOf(Invocation& run);

// The archive, or nullptr with the reason reported.
MemoArchive* OpenArchive(Invocation& run, int& status);

// What a download read goes into the archive; one that cannot be used is said, and the
// download's own work goes on.
std::optional<ArchiveSummary> ArchiveRead(Invocation& run, ViveZir& link);

}  // namespace orlisk::cli
