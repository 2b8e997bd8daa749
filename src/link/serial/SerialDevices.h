// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The serial devices present on this machine, for the user to choose from. Nothing is opened:
// only folders are listed and links followed, under roots that tests point at a fake tree.

#include <filesystem>
#include <string>
#include <vector>

namespace orlisk {

struct DeviceRoots {
  std::filesystem::path dev = "/dev";
  std::filesystem::path sys = "/sys";
};

// In the order a user looks for them: the stable names of /dev/serial/by-id (by name; a link
// whose device is gone is left out), then /dev/ttyUSB<n> and /dev/ttyACM<n> (by number), then
// the /dev/ttyS<n> that have a port behind them (by number). A ttyS counts when sysfs gives it
// a device and, where it says, a UART type other than 0 (unknown): the kernel makes ttyS0-31
// whether or not a UART is there. Paths are under roots.dev.
[[nodiscard]] std::vector<std::string> ListSerialDevices(const DeviceRoots& roots = {});

}  // namespace orlisk
