// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstddef>
#include <deque>
#include <functional>

namespace orlisk {

// Keeps event handlers out of organizer work. A command holds the gate for as long as it
// talks to the organizer; an event that arrives meanwhile (a message box, for one, runs the
// event loop, and so does the window's wait for every library call) is held and handled, in
// order of arrival, right after the work ends. Work may nest; the gate opens when the
// outermost work ends, also when an exception leaves it (what waits then runs when the gate
// next opens). A handler itself runs with the gate held, so no handler ever runs
// inside another: what a command's own steps let in waits for the command's last step.
class WorkGate {
 public:
  // cutShort makes running work end at its next library call (the program stops its library
  // and its messages); may be empty.
  explicit WorkGate(std::function<void()> cutShort = {});

  // Runs work with the gate held, then whatever was held back during it.
  void Hold(const std::function<void()>& work);
  // Runs handler (holding the gate) now when nothing holds it, otherwise as soon as it opens.
  void WhenOpen(std::function<void()> handler);

  [[nodiscard]] bool Held() const { return depth_ > 0; }
  [[nodiscard]] std::size_t Waiting() const { return waiting_.size(); }

  // The program is to end while the gate is held: cuts the work short (once), drops what
  // waits (the program will not get to it), and runs then, alone, when the gate opens.
  // Handlers that arrive after it are dropped.
  void EndThen(std::function<void()> then);
  [[nodiscard]] bool Ending() const { return ending_; }

 private:
  void RunWaiting();

  std::function<void()> cutShort_;
  int depth_ = 0;
  std::deque<std::function<void()>> waiting_;
  std::function<void()> finally_;
  bool ending_ = false;
};

}  // namespace orlisk
