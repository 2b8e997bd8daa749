// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/serial/Clock.h"

namespace orlisk {

Clock::TimePoint SteadyClock::Now() const {
  return std::chrono::steady_clock::now();
}

}  // namespace orlisk
