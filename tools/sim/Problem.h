// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// How tools/sim reports failure. A step that can fail returns a Problem: the problem in
// words, or nothing when all went well; the caller passes it up unchanged and main prints it
// after "organizer-sim: ". A problem names its subject first ("store FILE: ...",
// "link PATH: ...", "pseudo-terminal: ...") and ends with the system's reason when there is
// one. Flag problems name the flag instead ("--baud needs ...").

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace orlisk::sim {

using Problem = std::optional<std::string>;

// what, then the system's reason for the errno of the call that just failed.
[[nodiscard]] inline std::string WithErrno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace orlisk::sim
