#include "app/WorkGate.h"

#include <utility>

namespace orlisk {

void WorkGate::Hold(const std::function<void()>& work) {
  ++depth_;
  work();
  --depth_;
  if (depth_ == 0) {
    RunWaiting();
  }
}

void WorkGate::WhenOpen(std::function<void()> handler) {
  if (depth_ > 0) {
    waiting_.push_back(std::move(handler));
    return;
  }
  Hold(handler);
}

void WorkGate::RunWaiting() {
  // Each handler runs with the gate held, so that what arrives during it, also during work
  // of its own, waits behind the handlers already queued instead of running inside it.
  while (depth_ == 0 && !waiting_.empty()) {
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    ++depth_;
    next();
    --depth_;
  }
}

}  // namespace orlisk
