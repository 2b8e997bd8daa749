// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The simulator's lines on stdout ("ready on ...", one per memo stored or deleted), written
// by a thread of their own, so that a reader who stops reading never holds up an answer.
//
// Bound: at most `capacity` bytes of lines wait to be written. A line that finds no room is
// dropped and counted, and once there is room again a line saying how many were dropped goes
// out before the next one. So a stalled reader costs lines, never answers or memory.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orlisk::sim {

inline constexpr std::size_t OutputLogCapacity = 64 * 1024;

class OutputLog {
 public:
  // Writes to fd (not closed here). The writer thread takes no signals.
  explicit OutputLog(int fd, std::size_t capacity = OutputLogCapacity);
  OutputLog(const OutputLog&) = delete;
  OutputLog& operator=(const OutputLog&) = delete;
  // Waits a moment for the lines still queued; a writer stuck on a full pipe is left behind.
  ~OutputLog();

  // Queues "organizer-sim: line"; never waits for the reader.
  void Say(const std::string& line);
  // Waits up to limit until every queued line is written; false when the limit came first.
  bool Flush(std::chrono::milliseconds limit);

 private:
  // Shared with the writer thread, which may outlive this object when its write never ends.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> lines;
    std::size_t bytes = 0;  // queued and not yet written
    uint64_t dropped = 0;
    bool stopping = false;
  };
  static void Write(int fd, const std::shared_ptr<Shared>& shared);

  std::size_t capacity_;
  std::shared_ptr<Shared> shared_;
  std::thread writer_;
};

}  // namespace orlisk::sim
