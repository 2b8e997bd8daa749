// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <functional>

namespace orlisk {

// Where the organizer's library calls are carried out. Run hands over one call and returns
// when it has ended, so the caller sees it as an ordinary blocking call; meanwhile the
// caller's thread may keep a window alive. Calls never overlap: a Run entered while another
// is still in progress (from an event served during the wait) does not run its call.
class CallRunner {
 public:
  virtual ~CallRunner() = default;
  // Runs call to its end; false when it was not run.
  [[nodiscard]] virtual bool Run(const std::function<void()>& call) = 0;
};

}  // namespace orlisk
