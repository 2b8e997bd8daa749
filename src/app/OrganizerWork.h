#pragma once
#include <QObject>
#include <deque>
#include <functional>

namespace orlisk {

// The one gate for organizer work on the window's thread. While the window waits for the
// organizer it still serves events that are not user input (a page completion, a tray
// message, the desktop's close request), and none of them may start a command inside another.
//
// Work runs from Begin to End (InLinkSession marks both) and while an action given to
// RunOrHold runs. RunOrHold runs its action at once when no work runs; otherwise the action
// is held, and the held actions run in the order they came once the work has ended and the
// command that ran it has returned to the event loop.
class OrganizerWork {
 public:
  // cutShort makes running work end at its next library call (the program stops its library
  // and its messages); may be empty.
  explicit OrganizerWork(std::function<void()> cutShort = {});
  OrganizerWork(const OrganizerWork&) = delete;
  OrganizerWork& operator=(const OrganizerWork&) = delete;

  void Begin();
  void End();
  [[nodiscard]] bool Running() const { return depth_ > 0; }

  void RunOrHold(std::function<void()> action);

  // The program is to end while work runs: cuts the work short once, drops what is held (the
  // program will not get to it) and runs then, alone, when the work has ended.
  void EndThen(std::function<void()> then);
  [[nodiscard]] bool Ending() const { return ending_; }

 private:
  void RunCounted(const std::function<void()>& action);
  void DrainLater();
  void Drain();

  std::function<void()> cutShort_;
  int depth_ = 0;
  std::deque<std::function<void()>> held_;
  std::function<void()> finally_;
  bool ending_ = false;
  bool drainPosted_ = false;
  // Context of the posted drain: it goes with this object.
  QObject context_;
};

}  // namespace orlisk
