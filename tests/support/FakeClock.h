// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A clock that moves only when told: the scripted device moves it while the client waits.

#include "link/serial/Clock.h"

namespace orlisk::test {

class FakeClock final : public Clock {
 public:
  [[nodiscard]] TimePoint Now() const override { return now_; }
  void AdvanceTo(TimePoint when) { now_ = when > now_ ? when : now_; }
  void Advance(Duration by) { now_ += by; }

 private:
  TimePoint now_{};
};

}  // namespace orlisk::test
