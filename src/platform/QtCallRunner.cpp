// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtCallRunner.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>
#include <utility>

#include "base/ScopeExit.h"

namespace orlisk {
namespace {

// The program's own windows and dialogs: the main window, its panels and the dialogs it opens.
// The tray icon and its menu are windows of their own and not among them, so a double-click
// that brings the window up gets through (it starts nothing).
bool InOwnWindow(QObject* watched) {
  // Events for a QAction or a QShortcut (a shortcut firing) count for the widget they belong
  // to; the events of a QWindow reach its widget as well and are judged there.
  QObject* object = watched;
  while (object != nullptr && !object->isWidgetType()) {
    if (object->isWindowType()) {
      return false;
    }
    object = object->parent();
  }
  if (object == nullptr) {
    return false;
  }
  QWidget* window = static_cast<QWidget*>(object)->window();
  return qobject_cast<QMainWindow*>(window) != nullptr || qobject_cast<QDialog*>(window) != nullptr;
}

// Input that does not start anything (the pointer moving over a window) still goes through.
bool IsPointerMotion(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::TabletMove:
      return true;
    default:
      return false;
  }
}

// Drops user input to the program's own windows while a call runs: mouse buttons, wheel, keys,
// touch and tablet, and the few other events that can start a command (a shortcut, text from
// an input method, a drop). An event loop with QEventLoop::ExcludeUserInputEvents would only
// keep input back and deliver it when the work is over (a second Send would then run after the
// first), and it would keep back the desktop's close request too, which Qt counts as user input.
class InputDrop final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool startsSomething = (event->isInputEvent() && !IsPointerMotion(type)) ||
                                 type == QEvent::Shortcut || type == QEvent::InputMethod ||
                                 type == QEvent::DragEnter || type == QEvent::DragMove ||
                                 type == QEvent::Drop;
    if (startsSomething && InOwnWindow(watched)) {
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

QtCallRunner::~QtCallRunner() {
  if (worker_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }
}

bool QtCallRunner::Run(const std::function<void()>& call) {
  QCoreApplication* application = QCoreApplication::instance();
  if (inCall_ || application == nullptr) {
    return false;
  }
  inCall_ = true;
  const ScopeExit leave([this] { inCall_ = false; });
  if (!worker_.joinable()) {
    worker_ = std::thread([this] { Serve(); });
  }
  {
    const std::lock_guard lock(mutex_);
    job_ = &call;
    done_ = false;
    failure_ = nullptr;
  }
  wake_.notify_one();

  {
    const ScopeExit settle([this] { Settle(); });
    InputDrop drop;
    application->installEventFilter(&drop);
    const ScopeExit remove([application, &drop] { application->removeEventFilter(&drop); });
    // processEvents rather than a nested QEventLoop::exec: a quit of the application during the
    // wait must not end the wait before the call has.
    for (;;) {
      {
        const std::lock_guard lock(mutex_);
        if (done_) {
          break;
        }
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
  }

  std::exception_ptr failure;
  {
    const std::lock_guard lock(mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  return true;
}

void QtCallRunner::Settle() {
  std::unique_lock lock(mutex_);
  job_ = nullptr;
  ended_.wait(lock, [this] { return !running_; });
}

void QtCallRunner::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return job_ != nullptr || quit_; });
    if (job_ == nullptr) {
      return;
    }
    const std::function<void()>* job = std::exchange(job_, nullptr);
    running_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*job)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    running_ = false;
    failure_ = failure;
    done_ = true;
    ended_.notify_all();
    // Posted under the lock: the window's thread cannot see done_ and go on before the
    // wake-up is queued.
    QCoreApplication::postEvent(&waker_, new QEvent(QEvent::User));
  }
}

}  // namespace orlisk
