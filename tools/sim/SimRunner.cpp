#include "SimRunner.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>

#include "LinePacer.h"

namespace orlisk::sim {
namespace {

volatile sig_atomic_t stopRequested = 0;

void RequestStop(int) {
  stopRequested = 1;
}

using Clock = LinePacer::Clock;

// The poll timeout up to `when`, rounded up so that the wake-up is never early.
int MillisUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) {
    return 0;
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(std::min<int64_t>(ms, 1000));
}

}  // namespace

SimRunner::SimRunner(DeviceLine& line, uint32_t baud) : line_(line), baud_(baud) {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, &original_);
}

SimRunner::~SimRunner() {
  sigprocmask(SIG_SETMASK, &original_, nullptr);
}

int SimRunner::Run(int fd) {
  sigset_t waiting = original_;  // what ppoll lets through: our two signals included
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGTERM);

  LinePacer reading(baud_);
  LinePacer writing(baud_);
  std::deque<OutByte> queue;
  std::optional<Clock::time_point> heldUntil;  // the head byte's delay, once it started
  std::array<uint8_t, 4096> buffer;

  while (!stopRequested) {
    Clock::time_point now = Clock::now();
    bool writeBlocked = false;

    // Send what the line rate and the delays allow.
    while (!queue.empty()) {
      if (queue.front().delayMs > 0) {
        if (!heldUntil) {
          heldUntil = now + std::chrono::milliseconds(queue.front().delayMs);
        }
        if (now < *heldUntil) {
          break;
        }
        queue.front().delayMs = 0;
        heldUntil.reset();
      }
      std::size_t n = 0;
      const std::size_t allowed = std::min(writing.Allowance(now), buffer.size());
      while (n < allowed && n < queue.size() && (n == 0 || queue[n].delayMs == 0)) {
        buffer[n] = queue[n].byte;
        ++n;
      }
      if (n == 0) {
        break;
      }
      const ssize_t written = ::write(fd, buffer.data(), n);
      if (written < 0) {
        if (errno == EAGAIN || errno == EINTR) {
          writeBlocked = true;
          break;
        }
        error_ = std::string("cannot write to the pseudo-terminal: ") + std::strerror(errno);
        return 1;
      }
      writing.Consume(static_cast<std::size_t>(written), now);
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(written));
    }

    // Wait for bytes, room, the next write slot or the end of a delay.
    const bool mayRead = reading.Allowance(now) > 0;
    pollfd wait{fd, static_cast<short>((mayRead ? POLLIN : 0) | (writeBlocked ? POLLOUT : 0)), 0};
    int timeout = -1;
    auto wakeAt = [&](Clock::time_point when) {
      const int ms = MillisUntil(when, now);
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    };
    if (!mayRead) {
      wakeAt(reading.NextSlot());
    }
    if (!queue.empty() && !writeBlocked) {
      wakeAt(heldUntil ? *heldUntil : writing.NextSlot());
    }
    timespec limit{};
    if (timeout >= 0) {
      limit.tv_sec = timeout / 1000;
      limit.tv_nsec = static_cast<long>(timeout % 1000) * 1'000'000;
    }
    const int ready = ::ppoll(&wait, 1, timeout >= 0 ? &limit : nullptr, &waiting);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      error_ = std::string("cannot wait on the pseudo-terminal: ") + std::strerror(errno);
      return 1;
    }
    if (ready == 0) {
      continue;
    }
    if (wait.revents & POLLIN) {
      now = Clock::now();
      const std::size_t wanted = std::min(reading.Allowance(now), buffer.size());
      const ssize_t got = ::read(fd, buffer.data(), wanted);
      if (got > 0) {
        reading.Consume(static_cast<std::size_t>(got), now);
        line_.Receive(std::span(buffer.data(), static_cast<std::size_t>(got)));
        for (const OutByte& out : line_.TakeOutgoing()) {
          queue.push_back(out);
        }
      } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
        error_ = std::string("cannot read the pseudo-terminal: ") + std::strerror(errno);
        return 1;
      }
    } else if (wait.revents & (POLLHUP | POLLERR)) {
      // We hold a slave descriptor, so this should not happen; do not spin on it if it does.
      const timespec pause{0, 50'000'000};
      ::ppoll(nullptr, 0, &pause, &waiting);
    }
  }
  return 0;
}

}  // namespace orlisk::sim
