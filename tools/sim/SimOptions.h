#pragma once
// The command line of organizer-sim. ParseCommandLine never exits or prints: it hands back
// what to do, or the one problem in words, and main decides.

#include <array>
#include <optional>
#include <span>
#include <string>

#include "FaultInjector.h"
#include "OrganizerDevice.h"
#include "SimStore.h"

namespace orlisk::sim {

struct SimOptions {
  std::string linkPath;   // --link
  std::string storePath;  // --store; empty keeps memos in memory only
  bool list = false;      // --list: print the store and exit
  std::optional<std::array<std::string, CategoryCount>> categories;  // organizer bytes
  DeviceConditions conditions;
  uint32_t baud = 0;  // 0: no throttle
  FaultSettings faults;
};

struct CommandLine {
  bool help = false;
  std::optional<SimOptions> options;  // set when neither help nor an error
  std::string error;                  // set when the arguments are wrong
};

// args without the program name.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const std::string> args);
[[nodiscard]] std::string UsageText();

}  // namespace orlisk::sim
