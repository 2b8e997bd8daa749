// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A pseudo-terminal whose slave side is reachable under a path of the user's choosing.
//
// The simulator holds one slave descriptor itself for its whole life: without it, the master
// reports EIO and hang-up whenever the program closes the port between two sessions.

#include <string>

#include "sim/SimFailure.h"

namespace orlisk::sim {

class PtyLink {
 public:
  PtyLink() = default;
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;
  ~PtyLink();

  // Opens the pair in raw mode (master non-blocking) and links the slave at linkPath. A
  // symlink already there is replaced; any other file there is refused.
  [[nodiscard]] Status Open(const std::string& linkPath);
  // Removes the link, unless someone has pointed it elsewhere since.
  void RemoveLink();

  [[nodiscard]] int Master() const { return master_; }
  [[nodiscard]] const std::string& SlaveName() const { return slaveName_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  std::string linkPath_;
};

}  // namespace orlisk::sim
