// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The program's version, defined once: CMake's project version (the top CMakeLists.txt).
// --version, the About box, the window's caption, the man pages and the package all say it.

#include <string_view>

namespace orlisk {

[[nodiscard]] std::string_view ProgramVersion();

}  // namespace orlisk
