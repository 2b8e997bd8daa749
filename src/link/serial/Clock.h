// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Where the serial client reads the time. The retry and dead-line logic never asks the system
// directly, so tests drive it with a clock of their own.

#include <chrono>

namespace orlisk {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  [[nodiscard]] virtual TimePoint Now() const = 0;
};

// The monotonic system clock.
class SteadyClock final : public Clock {
 public:
  [[nodiscard]] TimePoint Now() const override;
};

}  // namespace orlisk
