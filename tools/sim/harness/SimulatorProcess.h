// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// This build's organizer-sim as a child process, for tests and benchmarks. Its output goes to
// files in the folder it is given, so a chatty simulator never blocks on a full pipe. Every
// wait is bounded; a child still running at destruction is stopped.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"

namespace orlisk::sim {

class SimulatorProcess {
 public:
  // Starts organizer-sim with args; output lands in folder/name.out and folder/name.err, or
  // stdout goes to the descriptor `output` when one is given (the caller keeps it).
  SimulatorProcess(const std::filesystem::path& folder, const std::string& name,
                   const std::vector<std::string>& args, int output = -1);
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;
  ~SimulatorProcess();

  // The executable it runs.
  [[nodiscard]] static const char* Executable();

  [[nodiscard]] bool Started() const { return pid_ > 0; }
  [[nodiscard]] pid_t Pid() const { return pid_; }
  // Waits until a whole output line contains text; false when the limit came first or the
  // child ended.
  [[nodiscard]] bool WaitForLine(const std::string& text, std::chrono::milliseconds limit);
  // SIGTERM, a bounded wait, then SIGKILL. The exit status, or nullopt when it had to be
  // killed (or died of a signal).
  std::optional<int> Stop(std::chrono::milliseconds limit = std::chrono::seconds(3));
  void Signal(int signal) const;
  // Waits for the child to end by itself; nullopt when the limit came first.
  [[nodiscard]] std::optional<int> WaitForExit(std::chrono::milliseconds limit);

  [[nodiscard]] std::string Output() const;
  [[nodiscard]] std::string Errors() const;

 private:
  std::filesystem::path out_;
  std::filesystem::path err_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> status_;
};

// Starts organizer-sim on link over store (paced to baud, or at full speed when baud is 0) as
// folder/sim and waits until it is ready; nullptr, with the reason on stderr after who, when it
// did not get there.
[[nodiscard]] std::unique_ptr<SimulatorProcess> StartReadySimulator(
    const std::filesystem::path& folder, const std::string& link, const std::string& store,
    int baud, const char* who);

// The words as posix_spawn takes them (argv or envp): pointers into words, then a null. Valid
// while words lives unchanged.
[[nodiscard]] std::vector<char*> SpawnWords(std::vector<std::string>& words);

// One line of `organizer-sim --store FILE --list`.
struct ListedMemo {
  int recordId = 0;
  int category = 0;
  std::string title;  // as the simulator prints it: UTF-8, control bytes escaped
  std::size_t bodyLength = 0;
  bool operator==(const ListedMemo&) const = default;
};

// Runs `organizer-sim --store store --list`; fails when it failed or printed a line that does
// not parse.
[[nodiscard]] Result<std::vector<ListedMemo>> ListStore(const std::filesystem::path& folder,
                                                        const std::filesystem::path& store);

}  // namespace orlisk::sim
