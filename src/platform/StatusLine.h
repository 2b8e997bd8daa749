// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string_view>

namespace orlisk {

// The one simple text of the main window's status bar. Text is UTF-8; empty clears the line.
class StatusLine {
 public:
  virtual ~StatusLine() = default;
  // Shown with the window's next paint.
  virtual void SetText(std::string_view text) = 0;
  // Puts the text on screen at once: before work that may keep the event loop from running
  // (organizer calls, printing, a document conversion), which would otherwise leave the
  // previous text showing.
  virtual void ShowNow() = 0;
};

}  // namespace orlisk
