// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/AnswerQueue.h"

namespace orlisk::sim {

void AnswerQueue::Push(std::vector<OutByte> answer) {
  if (answer.empty()) {
    return;  // the faults lost the whole frame
  }
  bytes_ += answer.size();
  answers_.push_back(std::move(answer));
  // The front answer stays: it is being sent, or its delay is already running. Each pass
  // drops one answer behind it, so this ends within the queue's length.
  while (bytes_ > capacity_ && answers_.size() > 2) {
    bytes_ -= answers_[1].size();
    answers_.erase(answers_.begin() + 1);
    ++dropped_;
  }
}

std::size_t AnswerQueue::Peek(std::span<uint8_t> out) const {
  std::size_t n = 0;
  std::size_t offset = headSent_;
  for (const std::vector<OutByte>& answer : answers_) {
    for (std::size_t k = offset; k < answer.size(); ++k) {
      if (n == out.size() || (n > 0 && answer[k].delayMs > 0)) {
        return n;
      }
      out[n++] = answer[k].byte;
    }
    offset = 0;
  }
  return n;
}

void AnswerQueue::Pop(std::size_t n) {
  bytes_ -= n;
  // Each pass takes at least one byte off n, or ends.
  while (n > 0 && !answers_.empty()) {
    const std::size_t left = answers_.front().size() - headSent_;
    if (n < left) {
      headSent_ += n;
      return;
    }
    n -= left;
    answers_.pop_front();
    headSent_ = 0;
  }
}

}  // namespace orlisk::sim
