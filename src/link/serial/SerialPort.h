// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A serial device opened for the link: exclusive, raw 8N1 at the given rate, no flow control,
// non-blocking underneath so that every wait is a poll with a deadline.

#include <memory>
#include <string>

#include "link/PortFailure.h"
#include "link/serial/ByteStream.h"
#include "link/serial/Clock.h"

namespace orlisk {

class SerialPort final : public ByteStream {
 public:
  struct Opened {
    std::unique_ptr<SerialPort> port;  // null unless failure.error is None
    PortFailure failure;               // why it could not be opened, naming path
  };

  // Opens path and takes it for this process alone (flock, which binds root too, and
  // TIOCEXCL). Never blocks: a busy device fails at once. Nothing but the open itself touches
  // the device before it is ours; a refused permission also looks up the device's group.
  [[nodiscard]] static Opened Open(const std::string& path, int baud, const Clock& clock);

  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  [[nodiscard]] IoResult Write(std::span<const uint8_t> bytes, Clock::TimePoint deadline) override;
  [[nodiscard]] IoResult Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) override;

 private:
  SerialPort(int fd, const Clock& clock);
  // Waits for events on the device until the deadline; the poll's revents, 0 when time ran
  // out, or -1 on failure.
  [[nodiscard]] int Wait(short events, Clock::TimePoint deadline) const;

  int fd_;
  const Clock& clock_;
};

}  // namespace orlisk
