// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// How tools/sim reports failure. A step that can fail returns a Status (or a Result of what it
// makes), from base/Result.h as the program's own code does; the caller passes a failure up
// unchanged and main prints its reason after "organizer-sim: ". A reason names its subject
// first ("store FILE: ...", "link PATH: ...", "pseudo-terminal: ...") and ends with the
// system's reason when there is one. A flag's reason names what the value needs ("needs ...");
// the parser puts the flag in front.

#include <cerrno>
#include <cstring>
#include <string>

#include "base/Result.h"

namespace orlisk::sim {

// what, then the system's reason for the errno of the call that just failed.
[[nodiscard]] inline Failure WithErrno(const std::string& what) {
  return Failure{ErrorKind::Internal, what + ": " + std::strerror(errno)};
}

}  // namespace orlisk::sim
