// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The nine calls of a library, each carried out through a CallRunner, so that the caller's
// window can stay alive while the organizer answers. The results, outputs and order of the
// calls are the library's own.
//
// Stop ends the work at the next call boundary: a call in progress runs to its end, and from
// then on every call but TOPS_EndSession fails at once without reaching the library, as on a
// dead line (no response code is kept), so nothing more is stored and the session can still
// be closed. A call the runner refuses fails the same way.

#include "link/tops.h"
#include "platform/CallRunner.h"

namespace orlisk {

class RoutedTops {
 public:
  // library and runner must outlive this.
  RoutedTops(const TopsLibrary& library, CallRunner& runner);
  RoutedTops(const RoutedTops&) = delete;
  RoutedTops& operator=(const RoutedTops&) = delete;

  // The routed table; valid as long as this lives.
  [[nodiscard]] const TopsLibrary& Library() const { return routed_; }

  // Called on the thread that makes the calls.
  void Stop() { stopped_ = true; }
  [[nodiscard]] bool Stopped() const { return stopped_; }

 private:
  const TopsLibrary& library_;
  CallRunner& runner_;
  bool stopped_ = false;
  TopsLibrary routed_;
};

}  // namespace orlisk
