#pragma once
#include <cstddef>
#include <deque>
#include <functional>

namespace orlisk {

// Keeps event handlers out of organizer work. A command holds the gate for as long as it
// talks to the organizer; an event that arrives meanwhile (a message box, for one, runs the
// event loop) is held and handled, in order of arrival, right after the work ends. Work may
// nest; the gate opens when the outermost work ends. A handler itself runs with the gate
// held, so no handler ever runs inside another.
class WorkGate {
 public:
  // Runs work with the gate held, then whatever was held back during it.
  void Hold(const std::function<void()>& work);
  // Runs handler (holding the gate) now when nothing holds it, otherwise as soon as it opens.
  void WhenOpen(std::function<void()> handler);

  [[nodiscard]] bool Held() const { return depth_ > 0; }
  [[nodiscard]] std::size_t Waiting() const { return waiting_.size(); }

 private:
  void RunWaiting();

  int depth_ = 0;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace orlisk
