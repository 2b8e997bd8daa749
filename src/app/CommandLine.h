// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// orlisk's command line under the names the program knew it by; it lives in src/cli
// (cli/CommandLine.h), which needs no Qt.

#include "cli/CommandLine.h"

namespace orlisk {

using cli::CommandLine;
using cli::CommandLineUsage;
using cli::ParseCommandLine;
using cli::SetPortDevice;

}  // namespace orlisk
