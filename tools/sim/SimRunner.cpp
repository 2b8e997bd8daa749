// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/SimRunner.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "sim/AnswerQueue.h"
#include "sim/LinePacer.h"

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

constexpr std::array StopSignals = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

SimRunner::SimRunner(DeviceLine& line, uint32_t baud) : line_(line), baud_(baud) {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int stop : StopSignals) {
    sigaction(stop, &action, nullptr);
    sigaddset(&blocked, stop);
  }
  signal(SIGPIPE, SIG_IGN);
  sigprocmask(SIG_BLOCK, &blocked, &original_);
}

SimRunner::~SimRunner() {
  sigprocmask(SIG_SETMASK, &original_, nullptr);
}

Status SimRunner::Run(int fd) {
  sigset_t waiting = original_;  // what ppoll lets through: the stop signals included
  for (const int stop : StopSignals) {
    sigdelset(&waiting, stop);
  }

  LinePacer reading(baud_);
  LinePacer writing(baud_);
  AnswerQueue queue;
  std::optional<Clock::time_point> heldUntil;  // the head byte's delay, once it started
  std::array<uint8_t, 4096> buffer;

  while (!stopRequested) {
    Clock::time_point now = Clock::now();
    bool writeBlocked = false;

    // Send what the line rate and the delays allow.
    while (!queue.Empty()) {
      if (queue.Front().delayMs > 0) {
        if (!heldUntil) {
          heldUntil = now + std::chrono::milliseconds(queue.Front().delayMs);
        }
        if (now < *heldUntil) {
          break;
        }
        queue.Front().delayMs = 0;
        heldUntil.reset();
      }
      const std::size_t allowed = std::min(writing.Allowance(now), buffer.size());
      const std::size_t n = queue.Peek(std::span(buffer.data(), allowed));
      if (n == 0) {
        break;
      }
      const ssize_t written = ::write(fd, buffer.data(), n);
      if (written < 0) {
        if (errno == EAGAIN || errno == EINTR) {
          writeBlocked = true;
          break;
        }
        return WithErrno("pseudo-terminal: cannot write");
      }
      writing.Consume(static_cast<std::size_t>(written), now);
      queue.Pop(static_cast<std::size_t>(written));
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
    if (!queue.Empty() && !writeBlocked) {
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
      return WithErrno("pseudo-terminal: cannot wait");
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
        // A byte ends at most one frame, and a frame brings at most one answer: fed a byte at
        // a time, the line hands over whole answers, so the queue can drop them whole.
        for (ssize_t k = 0; k < got; ++k) {
          line_.Receive(std::span(buffer.data() + k, 1));
          if (std::vector<OutByte> answer = line_.TakeOutgoing(); !answer.empty()) {
            queue.Push(std::move(answer));
          }
        }
      } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
        return WithErrno("pseudo-terminal: cannot read");
      }
    } else if (wait.revents & (POLLHUP | POLLERR)) {
      // We hold a slave descriptor, so this should not happen; do not spin on it if it does.
      const timespec pause{0, 50'000'000};
      ::ppoll(nullptr, 0, &pause, &waiting);
    }
  }
  return {};
}

}  // namespace orlisk::sim
