#include "app/WorkGate.h"

#include <utility>

namespace orlisk {

WorkGate::WorkGate(std::function<void()> cutShort) : cutShort_(std::move(cutShort)) {}

void WorkGate::Hold(const std::function<void()>& work) {
  ++depth_;
  work();
  --depth_;
  if (depth_ == 0) {
    RunWaiting();
  }
}

void WorkGate::WhenOpen(std::function<void()> handler) {
  if (ending_) {
    return;
  }
  if (depth_ > 0) {
    waiting_.push_back(std::move(handler));
    return;
  }
  handler();
}

void WorkGate::Command(std::function<void()> command) {
  WhenOpen([this, command = std::move(command)] { Hold(command); });
}

void WorkGate::EndThen(std::function<void()> then) {
  if (ending_) {
    return;
  }
  ending_ = true;
  waiting_.clear();
  finally_ = std::move(then);
  if (cutShort_) {
    cutShort_();
  }
  if (depth_ == 0) {
    RunWaiting();
  }
}

void WorkGate::RunWaiting() {
  // A handler run here may hold the gate itself, and what arrives during it waits behind the
  // handlers already queued.
  while (depth_ == 0 && !waiting_.empty()) {
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    next();
  }
  if (depth_ == 0 && finally_) {
    std::exchange(finally_, nullptr)();
  }
}

}  // namespace orlisk
