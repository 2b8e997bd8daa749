// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/serial/LinkTiming.h"

#include <algorithm>
#include <cstdint>

namespace orlisk::timing {

Clock::Duration WireTime(std::size_t bytes, int baud) {
  using Ticks = Clock::Duration;
  const auto perSecond = static_cast<uint64_t>(std::chrono::duration_cast<Ticks>(1s).count());
  const uint64_t bits = static_cast<uint64_t>(bytes) * BitsPerByte;
  const auto rate = static_cast<uint64_t>(std::max(baud, 1));
  return Ticks(static_cast<Ticks::rep>((bits * perSecond + rate - 1) / rate));
}

std::size_t LargestResponsePayload(wire::Op op) {
  // A refusal is the outcome byte and the response code.
  constexpr std::size_t refusal = 1 + 4;
  switch (op) {
    case wire::Op::GetSysInfo:
      return 1 + 4;
    case wire::Op::GetRecord:
      // A memo may carry more than the record holds (the client clamps it), so the bound is
      // what any frame may carry.
      return wire::MaxPayload;
    case wire::Op::GetTags:
      return 1 + 2 + tag_entry::TableCapacity * (4 + 2);
    default:
      return refusal;
  }
}

std::size_t LargestResponseFrame(wire::Op op) {
  const std::size_t content = wire::HeaderSize + LargestResponsePayload(op) + wire::CheckSize;
  return 2 + 2 * content;
}

Clock::Duration AttemptTimeout(wire::Op op, std::size_t requestFrameBytes, int baud) {
  const Clock::Duration wire = WireTime(requestFrameBytes + LargestResponseFrame(op), baud);
  return AttemptAllowance + wire * 3 / 2;
}

AttemptPlan PlanFor(wire::Op op, std::size_t requestFrameBytes, int baud) {
  switch (op) {
    case wire::Op::Begin:
      return {BeginAttempt, MaxAttempts, BeginLimit};
    case wire::Op::End:
      return {EndWait, 1, EndWait};
    default:
      return {AttemptTimeout(op, requestFrameBytes, baud), MaxAttempts, CallLimit};
  }
}

}  // namespace orlisk::timing
