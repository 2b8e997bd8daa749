// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The serial client's end of a line whose far end is the simulator's DeviceLine, with no
// terminal between them and a fake clock for time: what the client writes reaches the device
// at once, and the device's answer can be read as soon as each byte's delay has passed on the
// clock. A read with nothing due before its deadline moves the clock to the deadline, as a real
// wait would, so a silent line costs no real time.

#include <cstdint>
#include <deque>
#include <span>

#include "link/serial/ByteStream.h"
#include "sim/DeviceLine.h"
#include "support/FakeClock.h"

namespace orlisk::test {

class DeviceStream final : public ByteStream {
 public:
  DeviceStream(sim::DeviceLine& line, FakeClock& clock) : line_(line), clock_(clock) {}

  [[nodiscard]] IoResult Write(std::span<const uint8_t> bytes, Clock::TimePoint deadline) override;
  [[nodiscard]] IoResult Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) override;

 private:
  struct Due {
    Clock::TimePoint at;
    uint8_t byte;
  };

  sim::DeviceLine& line_;
  FakeClock& clock_;
  std::deque<Due> incoming_;
};

}  // namespace orlisk::test
