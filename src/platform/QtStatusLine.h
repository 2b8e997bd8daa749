// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QLabel>
#include <QPointer>
#include <QStatusBar>

#include "platform/StatusLine.h"

namespace orlisk {

// The main window's status bar showing one simple text across its width. The text is a label
// of the bar's own, not the bar's passing message, which a menu's status tip replaces: it stays
// until the program sets another.
class QtStatusLine : public StatusLine {
 public:
  // Puts the label at the left of the bar, before any widget the bar keeps at its right end.
  void Attach(QStatusBar* bar);
  void SetText(std::string_view text) override;
  void ShowNow() override;

 private:
  QPointer<QStatusBar> bar_;
  QPointer<QLabel> text_;
};

}  // namespace orlisk
