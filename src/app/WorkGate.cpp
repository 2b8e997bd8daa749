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
  handler();
}

void WorkGate::RunWaiting() {
  // A handler run here may hold the gate itself, and what arrives during it waits behind the
  // handlers already queued.
  while (depth_ == 0 && !waiting_.empty()) {
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    next();
  }
}

}  // namespace orlisk
