// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/WorkGate.h"

#include <utility>

#include "base/ScopeExit.h"

namespace orlisk {

WorkGate::WorkGate(std::function<void()> cutShort) : cutShort_(std::move(cutShort)) {}

void WorkGate::Hold(const std::function<void()>& work) {
  {
    ++depth_;
    const ScopeExit leave([this] { --depth_; });
    work();
  }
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
  Hold(handler);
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
  // Each handler runs with the gate held, so that what arrives during it, also during work
  // of its own, waits behind the handlers already queued instead of running inside it.
  while (depth_ == 0 && !waiting_.empty()) {
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    ++depth_;
    const ScopeExit leave([this] { --depth_; });
    next();
  }
  if (depth_ == 0 && finally_) {
    std::exchange(finally_, nullptr)();
  }
}

}  // namespace orlisk
