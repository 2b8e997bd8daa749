// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// One request and its answer over a byte stream: send the frame, wait for the one frame that
// answers it, send the same frame again when an attempt times out.
//
// What the line may do meanwhile: answers may arrive split or joined with other bytes, late
// answers to an earlier request and frames of another session may come first, and bytes may
// be lost or damaged. Only a good frame whose header is the awaited one ends the wait;
// everything else is ignored.

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/serial/ByteStream.h"
#include "link/serial/Clock.h"
#include "link/serial/LinkTiming.h"
#include "link/wire/WireProtocol.h"

namespace orlisk {

enum class ExchangeStatus {
  Answered,    // response holds the awaited frame
  NoAnswer,    // every attempt timed out, or the call's time ran out
  LineFailed,  // the stream failed; the line is gone
};

struct Exchange {
  ExchangeStatus status = ExchangeStatus::NoAnswer;
  wire::Frame response;
  int attempts = 0;
};

class Transport {
 public:
  Transport(ByteStream& stream, const Clock& clock);

  // Sends frame (a whole encoded frame) up to plan.maxAttempts times, each attempt waiting at
  // most plan.attemptTimeout, all of them together at most plan.callLimit.
  [[nodiscard]] Exchange Send(std::span<const uint8_t> frame, const wire::Header& awaited,
                              const timing::AttemptPlan& plan);

  // Good frames seen that were not the awaited answer.
  [[nodiscard]] std::size_t Ignored() const { return ignored_; }

 private:
  ExchangeStatus Await(const wire::Header& awaited, Clock::TimePoint deadline,
                       wire::Frame& response);

  ByteStream& stream_;
  const Clock& clock_;
  // Kept across calls: a frame may straddle two reads, or two calls.
  wire::FrameDecoder decoder_;
  std::size_t ignored_ = 0;
};

}  // namespace orlisk
