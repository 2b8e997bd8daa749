#include "app/OrganizerWork.h"

#include <QTimer>
#include <utility>

namespace orlisk {

OrganizerWork::OrganizerWork(std::function<void()> cutShort) : cutShort_(std::move(cutShort)) {}

void OrganizerWork::Begin() {
  ++depth_;
}

void OrganizerWork::End() {
  if (depth_ > 0) {
    --depth_;
  }
  DrainLater();
}

void OrganizerWork::RunOrHold(std::function<void()> action) {
  if (ending_) {
    return;
  }
  if (Running()) {
    held_.push_back(std::move(action));
    return;
  }
  RunCounted(action);
}

void OrganizerWork::EndThen(std::function<void()> then) {
  if (ending_) {
    return;
  }
  ending_ = true;
  held_.clear();
  finally_ = std::move(then);
  if (cutShort_) {
    cutShort_();
  }
  DrainLater();
}

void OrganizerWork::RunCounted(const std::function<void()>& action) {
  ++depth_;
  action();
  --depth_;
  DrainLater();
}

void OrganizerWork::DrainLater() {
  // Posted rather than run here: the command that ran the work still has steps to go
  // (a Refresh shows its memo after closing the session).
  if (Running() || drainPosted_ || (held_.empty() && !finally_)) {
    return;
  }
  drainPosted_ = true;
  QTimer::singleShot(0, &context_, [this] { Drain(); });
}

void OrganizerWork::Drain() {
  drainPosted_ = false;
  // Served inside a wait of newer work: that work's End posts again.
  while (!Running() && !held_.empty()) {
    std::function<void()> action = std::move(held_.front());
    held_.pop_front();
    RunCounted(action);
  }
  if (!Running() && finally_) {
    std::function<void()> then = std::exchange(finally_, nullptr);
    then();
  }
}

}  // namespace orlisk
