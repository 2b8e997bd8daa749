// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once

namespace orlisk {

// How far a long organizer operation has come, for the user to see: Start with the number of
// steps before the first, Step with the steps done so far after each that succeeded, Finish
// when the operation is over, however it ended.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Start(int total) = 0;
  virtual void Step(int done) = 0;
  virtual void Finish() = 0;
};

// Shows nothing: for users of the link that have no window.
class NoProgress final : public Progress {
 public:
  void Start(int) override {}
  void Step(int) override {}
  void Finish() override {}
};

// One NoProgress for everyone who shows none; it keeps no state.
inline Progress& NoProgressShown() {
  static NoProgress none;
  return none;
}

}  // namespace orlisk
