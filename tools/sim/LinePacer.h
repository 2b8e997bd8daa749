// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Holds bytes to a line rate: one byte per 10 bit times (8N1), in either direction. Idle time
// earns a few milliseconds of credit at most, so a burst after a pause is not let through at
// once.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orlisk::sim {

class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // baud 0: no pacing at all.
  explicit LinePacer(uint32_t baud);

  // How many bytes may pass at now.
  [[nodiscard]] std::size_t Allowance(Clock::time_point now) const;
  void Consume(std::size_t bytes, Clock::time_point now);
  // When the next byte may pass; meaningful only when paced.
  [[nodiscard]] Clock::time_point NextSlot() const { return next_; }
  [[nodiscard]] bool Paced() const { return byteTime_.count() > 0; }

 private:
  [[nodiscard]] Clock::time_point Base(Clock::time_point now) const;

  std::chrono::nanoseconds byteTime_{0};
  std::chrono::nanoseconds credit_{0};
  Clock::time_point next_{};
};

}  // namespace orlisk::sim
