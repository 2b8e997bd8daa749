// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The bytes of a serial line, as the client's framing sees them. Both calls take a deadline on
// the clock the client was given and never wait past it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/serial/Clock.h"

namespace orlisk {

enum class IoStatus {
  Ok,        // count bytes moved
  TimedOut,  // the deadline passed first; count says how many bytes moved before
  Failed,    // the line is gone (hang-up, I/O error); retrying will not help
};

struct IoResult {
  IoStatus status = IoStatus::Ok;
  std::size_t count = 0;
};

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Writes all of bytes: Ok only when every byte went out before the deadline.
  [[nodiscard]] virtual IoResult Write(std::span<const uint8_t> bytes,
                                       Clock::TimePoint deadline) = 0;
  // Waits until at least one byte has arrived or the deadline has passed, then hands over what
  // is there (at most buffer.size() bytes).
  [[nodiscard]] virtual IoResult Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) = 0;
};

}  // namespace orlisk
