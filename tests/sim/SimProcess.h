#pragma once
// The organizer-sim executable run as a child process, its output read through pipes. Every
// wait is bounded; a child still running at destruction is killed.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orlisk::sim {

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args);
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess();

  [[nodiscard]] bool Started() const { return pid_ > 0; }
  // Waits until a whole stdout line contains text; false when the time ran out first.
  [[nodiscard]] bool WaitForLine(const std::string& text, std::chrono::milliseconds limit);
  void Signal(int signal) const;
  // The exit status, or nullopt when the child was still running at the limit (or died of a
  // signal).
  [[nodiscard]] std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  // What the child wrote to stderr so far.
  [[nodiscard]] std::string Errors();

 private:
  void Drain(int fd, std::string& into) const;

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string stdout_;
  std::string stderr_;
  bool reaped_ = false;
};

}  // namespace orlisk::sim
