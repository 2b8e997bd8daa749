#pragma once
// The loop between the pseudo-terminal and the DeviceLine: reads what the program sends,
// writes the answers, each direction held to the line rate and every delayed byte held back
// as the fault schedule says. Runs until SIGINT or SIGTERM.

#include <signal.h>

#include <cstdint>
#include <string>

#include "DeviceLine.h"

namespace orlisk::sim {

class SimRunner {
 public:
  // From here on SIGINT and SIGTERM are held back and only let through while Run waits, so a
  // signal always ends the loop cleanly, also one that came before Run started.
  SimRunner(DeviceLine& line, uint32_t baud);
  SimRunner(const SimRunner&) = delete;
  SimRunner& operator=(const SimRunner&) = delete;
  ~SimRunner();

  // Serves the line on fd. Returns the exit status: 0 after a signal, 1 when the line failed
  // (Error says why).
  [[nodiscard]] int Run(int fd);
  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  DeviceLine& line_;
  uint32_t baud_;
  sigset_t original_;
  std::string error_;
};

}  // namespace orlisk::sim
