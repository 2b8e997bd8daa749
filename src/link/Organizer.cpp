// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/Organizer.h"

#include <algorithm>

namespace orlisk {

std::string_view ResponseMessage(int32_t responseCode) {
  switch (responseCode) {
    case code::NoRecord:
      return "No Record ID of that type exists";
    case code::NoMemory:
      return "Insufficient space in memory";
    case code::IdTableFull:
      return "ID Unavailable because ID table is full";
    case code::BadUsage:
      return "Bad Usage";
    case code::WrongSize:
      return "Object was incorrect size";
    case code::LowBattery:
      return "Low battery. Unable to complete operation";
    default:
      return {};
  }
}

bool MakePasswordBlock(std::string_view password, PasswordBlock& block) {
  block.fill(0);
  if (password.size() > PasswordCapacity) {
    return false;
  }
  std::copy(password.begin(), password.end(), block.begin());
  return true;
}

}  // namespace orlisk
