// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/serial/Transport.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace orlisk {
namespace {

// A stream that hands over bytes without ever blocking (a flood of garbage, a broken fake)
// must not keep an attempt alive past any bound: the deadline ends it, and so does this.
constexpr int MaxReadsPerAttempt = 4096;

}  // namespace

Transport::Transport(ByteStream& stream, const Clock& clock) : stream_(stream), clock_(clock) {}

Exchange Transport::Send(std::span<const uint8_t> frame, const wire::Header& awaited,
                         const timing::AttemptPlan& plan) {
  Exchange result;
  const Clock::TimePoint callDeadline = clock_.Now() + plan.callLimit;
  for (int attempt = 0; attempt < plan.maxAttempts; ++attempt) {
    const Clock::TimePoint now = clock_.Now();
    if (now >= callDeadline) {
      break;
    }
    const Clock::TimePoint deadline = std::min(now + plan.attemptTimeout, callDeadline);
    ++result.attempts;
    const IoResult written = stream_.Write(frame, deadline);
    if (written.status == IoStatus::Failed) {
      result.status = ExchangeStatus::LineFailed;
      return result;
    }
    if (written.status != IoStatus::Ok) {
      // The frame did not get out in time; the device resynchronises at the next flag.
      continue;
    }
    result.status = Await(awaited, deadline, result.response);
    if (result.status != ExchangeStatus::NoAnswer) {
      return result;
    }
  }
  result.status = ExchangeStatus::NoAnswer;
  return result;
}

ExchangeStatus Transport::Await(const wire::Header& awaited, Clock::TimePoint deadline,
                                wire::Frame& response) {
  std::array<uint8_t, 512> chunk{};
  for (int reads = 0; reads < MaxReadsPerAttempt; ++reads) {
    const IoResult got = stream_.Read(chunk, deadline);
    if (got.status == IoStatus::Failed) {
      return ExchangeStatus::LineFailed;
    }
    std::optional<wire::Frame> answer;
    const std::size_t count = std::min(got.count, chunk.size());
    // The whole chunk goes through the decoder, so a frame that follows the answer keeps its
    // bytes; it can only be a late duplicate, ignored by the next call.
    for (std::size_t i = 0; i < count; ++i) {
      std::optional<wire::Frame> frame = decoder_.Push(chunk[i]);
      if (!frame) {
        continue;
      }
      if (!answer && frame->header == awaited) {
        answer = std::move(frame);
      } else {
        ++ignored_;
      }
    }
    if (answer) {
      response = std::move(*answer);
      return ExchangeStatus::Answered;
    }
    if (got.status == IoStatus::TimedOut || clock_.Now() >= deadline) {
      return ExchangeStatus::NoAnswer;
    }
  }
  return ExchangeStatus::NoAnswer;
}

}  // namespace orlisk
