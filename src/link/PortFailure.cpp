// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/PortFailure.h"

#include <system_error>

namespace orlisk {

namespace {

class Undiagnosed final : public PortDiagnosis {
 public:
  [[nodiscard]] PortFailure LastPortFailure() const override { return {}; }
};

}  // namespace

const PortDiagnosis& NoPortDiagnosis() {
  static const Undiagnosed none;
  return none;
}

std::string PortFailureDetail(const PortFailure& failure, PortAdvice advice) {
  const std::string& device = failure.device;
  const bool window = advice == PortAdvice::Window;
  switch (failure.error) {
    case PortError::None:
      return {};
    case PortError::NoPort:
      return window ? "No COM port is selected. Choose one on the Configuration panel."
                    : "No COM port is selected. Name the device with --device PATH, or set a "
                      "port's device with orlisk --set-port N DEVICE.";
    case PortError::NoDevice:
      return device + " does not exist. Is the cable plugged in? " +
             (window ? "Choose the device on the Configuration panel."
                     : "Name the device with --device PATH, or set a port's device with orlisk "
                       "--set-port N DEVICE.");
    case PortError::NoPermission:
      if (failure.group.empty()) {
        return device + ": permission denied.";
      }
      return device + ": permission denied. Your user is not in the group '" + failure.group +
             "' that owns it; add it with: sudo usermod -aG " + failure.group +
             " $USER, then log in again.";
    case PortError::InUse:
      return device + " is in use by another program.";
    case PortError::NotTerminal:
      return device + " is not a serial device.";
    case PortError::BadSettings:
      return device + " does not take the line settings " + std::to_string(failure.baud) +
             " baud, 8 data bits, no parity, 1 stop bit.";
    case PortError::OpenFailed:
      return device +
             " could not be opened: " + std::generic_category().message(failure.systemError) + ".";
    case PortError::NoAnswer:
      return "No organizer answered on " + device + ". Is it switched on and connected?";
  }
  return {};
}

}  // namespace orlisk
