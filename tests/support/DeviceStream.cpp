// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "support/DeviceStream.h"

#include <algorithm>
#include <chrono>

namespace orlisk::test {

IoResult DeviceStream::Write(std::span<const uint8_t> bytes, Clock::TimePoint) {
  line_.Receive(bytes);
  // Each byte waits its delay after the one before it, as the simulator's writer paces them.
  Clock::TimePoint at =
      std::max(clock_.Now(), incoming_.empty() ? clock_.Now() : incoming_.back().at);
  for (const sim::OutByte& out : line_.TakeOutgoing()) {
    at += std::chrono::milliseconds(out.delayMs);
    incoming_.push_back({at, out.byte});
  }
  return {IoStatus::Ok, bytes.size()};
}

IoResult DeviceStream::Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) {
  if (incoming_.empty() || incoming_.front().at > deadline) {
    clock_.AdvanceTo(deadline);
    return {IoStatus::TimedOut, 0};
  }
  clock_.AdvanceTo(incoming_.front().at);
  std::size_t count = 0;
  while (count < buffer.size() && !incoming_.empty() && incoming_.front().at <= clock_.Now()) {
    buffer[count++] = incoming_.front().byte;
    incoming_.pop_front();
  }
  return {IoStatus::Ok, count};
}

}  // namespace orlisk::test
