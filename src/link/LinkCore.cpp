// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/LinkCore.h"

#include "link/Organizer.h"

namespace orlisk {

ErrorKind KindOfResponse(std::optional<int32_t> response) {
  if (!response) {
    return ErrorKind::Unreachable;
  }
  switch (*response) {
    case code::Locked:
      return ErrorKind::Locked;
    case code::NoMemory:
    case code::IdTableFull:
    case code::LowBattery:
      return ErrorKind::NoRoom;
    default:
      return ErrorKind::Refused;
  }
}

}  // namespace orlisk
