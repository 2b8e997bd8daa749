// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/OutputLog.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace orlisk::sim {
namespace {

constexpr auto ExitWait = std::chrono::milliseconds(500);

// Writes the whole line unless the descriptor fails (a reader that went away: the line is
// lost). Bounded: every pass writes at least one byte or stops.
void WriteLine(int fd, const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

OutputLog::OutputLog(int fd, std::size_t capacity)
    : capacity_(capacity), shared_(std::make_shared<Shared>()) {
  // The thread inherits the mask: every signal stays with the main thread, whose wait they
  // must interrupt.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  writer_ = std::thread(Write, fd, shared_);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

OutputLog::~OutputLog() {
  const bool flushed = Flush(ExitWait);
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  if (flushed) {
    writer_.join();  // nothing left to write: it ends at once
  } else {
    writer_.detach();  // blocked in a write nobody reads; the process ends around it
  }
}

void OutputLog::Say(const std::string& line) {
  std::string text = "organizer-sim: " + line + "\n";
  {
    const std::lock_guard lock(shared_->mutex);
    std::string notice;
    if (shared_->dropped > 0) {
      notice = "organizer-sim: " + std::to_string(shared_->dropped) +
               " lines dropped: nobody was reading\n";
    }
    if (shared_->bytes + notice.size() + text.size() > capacity_) {
      ++shared_->dropped;
      return;
    }
    for (std::string* queued : {&notice, &text}) {
      if (!queued->empty()) {
        shared_->bytes += queued->size();
        shared_->lines.push_back(std::move(*queued));
      }
    }
    shared_->dropped = 0;
  }
  shared_->changed.notify_all();
}

bool OutputLog::Flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, limit, [this] { return shared_->bytes == 0; });
}

void OutputLog::Write(int fd, const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return !shared->lines.empty() || shared->stopping; });
    if (shared->lines.empty()) {
      break;
    }
    const std::string line = std::move(shared->lines.front());
    shared->lines.pop_front();
    lock.unlock();
    WriteLine(fd, line);
    lock.lock();
    shared->bytes -= line.size();
    shared->changed.notify_all();
  }
}

}  // namespace orlisk::sim
