#pragma once
// A serial device opened for the link: exclusive, raw 8N1 at the given rate, no flow control,
// non-blocking underneath so that every wait is a poll with a deadline.

#include <memory>
#include <string>

#include "link/serial/ByteStream.h"
#include "link/serial/Clock.h"

namespace orlisk {

enum class PortError {
  None,
  NoDevice,     // open() failed: no such device, no permission
  InUse,        // another program holds the device
  NotTerminal,  // the path is not a terminal device
  BadSettings,  // the device refused raw 8N1 at that rate, or the rate is not a standard one
};

class SerialPort final : public ByteStream {
 public:
  struct Opened {
    std::unique_ptr<SerialPort> port;  // null unless error is None
    PortError error = PortError::None;
  };

  // Opens path and takes it for this process alone (flock, which binds root too, and
  // TIOCEXCL). Never blocks: a busy device fails at once.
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
