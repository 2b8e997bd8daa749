#pragma once
// The loop between the pseudo-terminal and the DeviceLine: reads what the program sends,
// writes the answers, each direction held to the line rate and every delayed byte held back
// as the fault schedule says. Runs until SIGINT or SIGTERM.

#include <cstdint>
#include <string>

#include "DeviceLine.h"

namespace orlisk::sim {

class SimRunner {
 public:
  SimRunner(int fd, DeviceLine& line, uint32_t baud);

  // Blocks SIGINT and SIGTERM outside its wait, so a signal always ends the loop cleanly.
  // Returns the exit status: 0 after a signal, 1 when the line failed (error says why).
  [[nodiscard]] int Run();
  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  int fd_;
  DeviceLine& line_;
  uint32_t baud_;
  std::string error_;
};

}  // namespace orlisk::sim
