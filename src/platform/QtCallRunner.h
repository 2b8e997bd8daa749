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
// input (mouse buttons, wheel, keys, shortcuts, context menus, drops) to any window of the
// program is dropped during the wait, as the busy pointer promises; it is not kept for later.
// A double-click on the tray icon alone gets through (it shows the window, nothing more).
// Made and used on the window's thread; needs a QApplication.
class QtCallRunner final : public CallRunner {
 public:
  QtCallRunner() = default;
  ~QtCallRunner() override;
  QtCallRunner(const QtCallRunner&) = delete;
  QtCallRunner& operator=(const QtCallRunner&) = delete;

  [[nodiscard]] bool Run(const std::function<void()>& call) override;

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* job_ = nullptr;  // handed to the worker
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
