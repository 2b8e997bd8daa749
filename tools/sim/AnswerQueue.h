// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The answers waiting for the line, oldest first, held to a bound. A client that sends
// without reading would otherwise grow it without end; past the bound the oldest answers
// behind the front one are dropped whole, as a real line loses what nobody reads. The front
// answer (being sent) and the newest are never dropped, so the queue holds at most the bound
// plus two answers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "sim/FaultInjector.h"

namespace orlisk::sim {

// Line bytes the queue holds: several of the largest answers (8216 bytes on the line), and
// more than five seconds at 115200 baud.
inline constexpr std::size_t AnswerQueueCapacity = 64 * 1024;

class AnswerQueue {
 public:
  explicit AnswerQueue(std::size_t capacity = AnswerQueueCapacity) : capacity_(capacity) {}

  void Push(std::vector<OutByte> answer);
  [[nodiscard]] bool Empty() const { return answers_.empty(); }
  // The next byte to go out; only when not Empty.
  [[nodiscard]] OutByte& Front() { return answers_.front()[headSent_]; }
  // Copies the next bytes into out: the front byte, and after it those that have no delay of
  // their own, as many as fit. The count copied.
  [[nodiscard]] std::size_t Peek(std::span<uint8_t> out) const;
  // The first n bytes went out.
  void Pop(std::size_t n);

  [[nodiscard]] std::size_t Bytes() const { return bytes_; }
  [[nodiscard]] uint64_t Dropped() const { return dropped_; }

 private:
  std::size_t capacity_;
  std::deque<std::vector<OutByte>> answers_;
  std::size_t headSent_ = 0;  // bytes of the front answer already written
  std::size_t bytes_ = 0;     // bytes not yet written
  uint64_t dropped_ = 0;      // answers dropped whole
};

}  // namespace orlisk::sim
