// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/serial/SerialPort.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace orlisk {
namespace {

std::optional<speed_t> SpeedFor(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return std::nullopt;
  }
}

bool MakeRaw(int fd, speed_t speed) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    return false;
  }
  cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Reads return what is there; the waiting is done by poll.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0) {
    return false;
  }
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    return false;
  }
  // Whatever an earlier program left on the line is not ours.
  (void)tcflush(fd, TCIOFLUSH);
  return true;
}

bool InGroup(gid_t gid) {
  if (getegid() == gid) {
    return true;
  }
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count, gid) != groups.end();
}

// The group whose members may read and write path, when joining it is the way to the device:
// never root's group, nor one this process is in already (then something else denies it).
std::string UsableGroupOf(const std::string& path) {
  struct stat info {};
  constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
  if (::stat(path.c_str(), &info) != 0 || (info.st_mode & GroupReadWrite) != GroupReadWrite ||
      info.st_gid == 0 || InGroup(info.st_gid)) {
    return {};
  }
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(16384);
  if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return {};
  }
  return found->gr_name;
}

PortFailure OpenFailure(const std::string& path, int error) {
  PortFailure failure;
  failure.error = PortError::OpenFailed;
  failure.device = path;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case EIO:  // a ttyS node without a UART behind it
      failure.error = PortError::NoDevice;
      break;
    case EACCES:
    case EPERM:
      failure.error = PortError::NoPermission;
      failure.group = UsableGroupOf(path);
      break;
    case EBUSY:  // another program set TIOCEXCL
      failure.error = PortError::InUse;
      break;
    case EISDIR:
      failure.error = PortError::NotTerminal;
      break;
    default:
      failure.systemError = error;
      break;
  }
  return failure;
}

PortError Prepare(int fd, int baud) {
  if (!isatty(fd)) {
    return PortError::NotTerminal;
  }
  // TIOCEXCL alone does not stop root; an advisory lock does, and fails at once.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return PortError::InUse;
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    return PortError::InUse;
  }
  const std::optional<speed_t> speed = SpeedFor(baud);
  if (!speed || !MakeRaw(fd, *speed)) {
    return PortError::BadSettings;
  }
  return PortError::None;
}

}  // namespace

SerialPort::Opened SerialPort::Open(const std::string& path, int baud, const Clock& clock) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return {nullptr, OpenFailure(path, errno)};
  }
  const PortError error = Prepare(fd, baud);
  if (error != PortError::None) {
    if (error != PortError::InUse) {
      (void)ioctl(fd, TIOCNXCL);
    }
    ::close(fd);
    PortFailure failure;
    failure.error = error;
    failure.device = path;
    failure.baud = error == PortError::BadSettings ? baud : 0;
    return {nullptr, failure};
  }
  return {std::unique_ptr<SerialPort>(new SerialPort(fd, clock)), {}};
}

SerialPort::SerialPort(int fd, const Clock& clock) : fd_(fd), clock_(clock) {}

SerialPort::~SerialPort() {
  // The exclusive mode outlives this descriptor when another one (the simulator's) keeps the
  // terminal open, and would lock the next program out.
  (void)ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

int SerialPort::Wait(short events, Clock::TimePoint deadline) const {
  const Clock::Duration left = deadline - clock_.Now();
  if (left <= Clock::Duration::zero()) {
    return 0;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
  const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>(nanos.count())};
  pollfd entry{fd_, events, 0};
  const int ready = ppoll(&entry, 1, &timeout, nullptr);
  if (ready < 0) {
    return errno == EINTR ? 0 : -1;
  }
  if (ready == 0) {
    return 0;
  }
  if ((entry.revents & (POLLERR | POLLNVAL)) != 0) {
    return -1;
  }
  return entry.revents;
}

IoResult SerialPort::Write(std::span<const uint8_t> bytes, Clock::TimePoint deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return {IoStatus::Failed, done};
    }
    if (clock_.Now() >= deadline) {
      return {IoStatus::TimedOut, done};
    }
    const int events = Wait(POLLOUT, deadline);
    if (events < 0 || (events & POLLHUP) != 0) {
      return {IoStatus::Failed, done};
    }
  }
  return {IoStatus::Ok, done};
}

IoResult SerialPort::Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) {
  bool hungUp = false;
  // Each round either returns or waits in poll until the deadline; the count only guards
  // against a device that keeps reporting readiness without data.
  for (int round = 0; round < 64; ++round) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n > 0) {
      return {IoStatus::Ok, static_cast<std::size_t>(n)};
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return {IoStatus::Failed, 0};  // EIO: the other end of the line went away
    }
    if (hungUp) {
      return {IoStatus::Failed, 0};
    }
    if (clock_.Now() >= deadline) {
      return {IoStatus::TimedOut, 0};
    }
    const int events = Wait(POLLIN, deadline);
    if (events < 0) {
      return {IoStatus::Failed, 0};
    }
    if (events == 0 && clock_.Now() >= deadline) {
      return {IoStatus::TimedOut, 0};
    }
    hungUp = (events & POLLHUP) != 0;
  }
  return {IoStatus::TimedOut, 0};
}

}  // namespace orlisk
