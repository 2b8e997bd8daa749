// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/LinePacer.h"

#include <algorithm>
#include <limits>

namespace orlisk::sim {

namespace {
constexpr std::chrono::nanoseconds MaxCredit = std::chrono::milliseconds(5);
}

LinePacer::LinePacer(uint32_t baud) {
  if (baud > 0) {
    byteTime_ = std::chrono::nanoseconds(10'000'000'000LL / baud);
    credit_ = std::max(std::chrono::nanoseconds(0), MaxCredit - byteTime_);
  }
}

LinePacer::Clock::time_point LinePacer::Base(Clock::time_point now) const {
  return std::max(next_, now - credit_);
}

std::size_t LinePacer::Allowance(Clock::time_point now) const {
  if (!Paced()) {
    return std::numeric_limits<std::size_t>::max();
  }
  const Clock::time_point base = Base(now);
  if (now < base) {
    return 0;
  }
  return 1 + static_cast<std::size_t>((now - base) / byteTime_);
}

void LinePacer::Consume(std::size_t bytes, Clock::time_point now) {
  if (Paced()) {
    next_ = Base(now) + byteTime_ * static_cast<int64_t>(bytes);
  }
}

}  // namespace orlisk::sim
