// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QObject>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/CallRunner.h"

namespace orlisk {

// Carries each call out on one worker thread of its own (always the same thread, so a library
// that serves one thread is served by one), while the window's thread waits serving its
// events: it repaints and its timers tick, and the desktop's close request gets through. User
// input (mouse buttons, wheel, keys, shortcuts, context menus, drops) to the program's own
// windows and dialogs is dropped during the wait, as the busy pointer promises; it is not kept
// for later. The tray icon and its menu are not among them (a double-click on the icon shows
// the window, nothing more).
// Made and used on the window's thread; needs a QApplication.
//
// An exception from the call ends the call: Run throws it again on the window's thread once the
// wait is over, with the filter removed and the runner ready for the next call, so that the
// command that made the call can end at its boundary. Should the wait itself be left by an
// exception, the call is withdrawn when the worker has not taken it yet, and waited for (without
// serving events) when it has: the worker never runs a call whose caller is gone.
class QtCallRunner final : public CallRunner {
 public:
  QtCallRunner() = default;
  ~QtCallRunner() override;
  QtCallRunner(const QtCallRunner&) = delete;
  QtCallRunner& operator=(const QtCallRunner&) = delete;

  [[nodiscard]] bool Run(const std::function<void()>& call) override;

 private:
  void Serve();
  // Withdraws the job handed over, or waits for its end when the worker has it.
  void Settle();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  const std::function<void()>* job_ = nullptr;  // handed to the worker, not yet taken
  bool running_ = false;                        // the worker has taken it
  bool done_ = false;                           // the job has ended
  bool quit_ = false;
  std::exception_ptr failure_;
  bool inCall_ = false;  // window's thread only
  // Lives on the window's thread; the worker posts the end of a call to it, which wakes the
  // wait. A late wake-up in a later wait only makes that wait look again.
  QObject waker_;
  std::thread worker_;  // started at the first call
};

}  // namespace orlisk
