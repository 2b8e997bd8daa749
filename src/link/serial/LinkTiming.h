// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// How long the client waits for the organizer, and how often it asks again. A byte takes
// 10 bits on the line (8N1), so every wait grows with the frames it covers and shrinks with
// the line rate.

#include <chrono>
#include <cstddef>

#include "link/serial/Clock.h"
#include "link/wire/WireProtocol.h"

namespace orlisk::timing {

using namespace std::chrono_literals;

inline constexpr int DefaultBaud = 115200;
inline constexpr int BitsPerByte = 10;

// Every attempt: this much for the organizer to think, plus 1.5 x the wire time of the
// request frame and of the largest answer frame the op can bring.
inline constexpr Clock::Duration AttemptAllowance = 100ms;
inline constexpr int MaxAttempts = 4;
// A call that has not been answered by then gives up and the session is dead, so a line that
// dies is declared dead within 5 s.
inline constexpr Clock::Duration CallLimit = 4500ms;

// Begin has fixed, short attempts: with nothing on the line it fails within 1.5 s.
inline constexpr Clock::Duration BeginAttempt = 350ms;
inline constexpr Clock::Duration BeginLimit = BeginAttempt * MaxAttempts;

// End is sent once and its answer only awaited briefly: nothing depends on it.
inline constexpr Clock::Duration EndWait = 200ms;

// Time that bytes take on the line at baud (> 0), rounded up.
[[nodiscard]] Clock::Duration WireTime(std::size_t bytes, int baud);

// The largest response payload the client accepts for op.
[[nodiscard]] std::size_t LargestResponsePayload(wire::Op op);
// The longest frame such a payload can make: every byte of it may need escaping.
[[nodiscard]] std::size_t LargestResponseFrame(wire::Op op);

// One attempt of op whose request frame is requestFrameBytes long.
[[nodiscard]] Clock::Duration AttemptTimeout(wire::Op op, std::size_t requestFrameBytes, int baud);

struct AttemptPlan {
  Clock::Duration attemptTimeout{};
  int maxAttempts = 1;
  Clock::Duration callLimit{};  // from the call's start, over all attempts
};

// The plan for op: Begin, End and every other call as above.
[[nodiscard]] AttemptPlan PlanFor(wire::Op op, std::size_t requestFrameBytes, int baud);

}  // namespace orlisk::timing
