// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The loop between the pseudo-terminal and the DeviceLine: reads what the program sends,
// writes the answers, each direction held to the line rate and every delayed byte held back
// as the fault schedule says. Answers nobody reads wait in a bounded AnswerQueue. Runs until
// SIGINT, SIGTERM or SIGHUP (a closed terminal), so the link is removed on each of them.

#include <signal.h>

#include <cstdint>
#include <string>

#include "sim/DeviceLine.h"
#include "sim/SimFailure.h"

namespace orlisk::sim {

class SimRunner {
 public:
  // From here on SIGINT, SIGTERM and SIGHUP are held back and only let through while Run
  // waits, so a signal always ends the loop cleanly, also one that came before Run started.
  SimRunner(DeviceLine& line, uint32_t baud);
  SimRunner(const SimRunner&) = delete;
  SimRunner& operator=(const SimRunner&) = delete;
  ~SimRunner();

  // Serves the line on fd until a signal; fails when the line failed.
  [[nodiscard]] Status Run(int fd);

 private:
  DeviceLine& line_;
  uint32_t baud_;
  sigset_t original_;
};

}  // namespace orlisk::sim
