// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The links of the organizer simulators running for this user, so that the device chooser can
// offer them beside the serial devices. A simulator announces its link in the user's runtime
// folder, $XDG_RUNTIME_DIR/orlisk-sim/: one file a simulator, named by its process ID, of two
// lines, the link's absolute path and the pseudo-terminal it leads to. The simulator holds a
// lock on its file (flock) as long as it runs and removes the file at exit; one left by a
// simulator that was killed is unlocked, and is not offered. Nothing but those files is opened:
// no device is touched.

#include <filesystem>
#include <string>
#include <vector>

#include "base/Result.h"

namespace orlisk {

// orlisk-sim/ under runtimeFolder (XDG_RUNTIME_DIR's value); empty when that is unset, empty or
// not absolute: nothing is announced or found then.
[[nodiscard]] std::filesystem::path SimulatorLinkFolder(const char* runtimeFolder);

// The absolute paths of the links announced in folder by simulators that still run and whose
// link still leads to their pseudo-terminal, sorted; at most 64.
[[nodiscard]] std::vector<std::string> ListSimulatorLinks(const std::filesystem::path& folder);

// A simulator's announcement of its link, for as long as it lives.
class SimulatorLinkNotice {
 public:
  SimulatorLinkNotice() = default;
  SimulatorLinkNotice(const SimulatorLinkNotice&) = delete;
  SimulatorLinkNotice& operator=(const SimulatorLinkNotice&) = delete;
  ~SimulatorLinkNotice();  // withdrawn

  // Announces that link (an absolute path) leads to terminal, in folder (made, for this user
  // only, when missing). The reason names the file and what failed.
  [[nodiscard]] Status Announce(const std::filesystem::path& folder, const std::string& link,
                                const std::string& terminal);
  // Removes the announcement; nothing when there is none.
  void Withdraw();

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

}  // namespace orlisk
