// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "base/Version.h"

namespace orlisk {

std::string_view ProgramVersion() {
  return ORLISK_VERSION;
}

}  // namespace orlisk
