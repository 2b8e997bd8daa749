#include "platform/QtCallRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

namespace orlisk {
namespace {

// Drops user input to every object of the program while a call runs, but for a double-click on
// the tray icon. An event loop with QEventLoop::ExcludeUserInputEvents would only keep input
// back and deliver it when the work is over (a second Send would then run after the first), and
// it would keep back the desktop's close request too, which Qt counts as user input.
class InputDrop final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonDblClick:
        // A double-click on the tray icon shows the window and starts nothing, so it gets
        // through: the user may bring the window up to watch the work. On X11 the icon is a
        // widget of Qt's own, under this name; its activations over D-Bus are no input.
        return watched->objectName() != QLatin1String("QSystemTrayIconSys");
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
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

  InputDrop drop;
  application->installEventFilter(&drop);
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
  application->removeEventFilter(&drop);
  inCall_ = false;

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

void QtCallRunner::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return job_ != nullptr || quit_; });
    if (job_ == nullptr) {
      return;
    }
    const std::function<void()>* job = job_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*job)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    job_ = nullptr;
    failure_ = failure;
    done_ = true;
    // Posted under the lock: the window's thread cannot see done_ and go on before the
    // wake-up is queued.
    QCoreApplication::postEvent(&waker_, new QEvent(QEvent::User));
  }
}

}  // namespace orlisk
