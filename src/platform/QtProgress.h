// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

#include "platform/Progress.h"

namespace orlisk {

// A progress bar at the right end of the main window's status bar, hidden while no operation
// runs. The status line's text keeps the rest of the bar.
class QtProgress : public Progress {
 public:
  void Attach(QStatusBar* bar);
  void Start(int total) override;
  void Step(int done) override;
  void Finish() override;

 private:
  QPointer<QProgressBar> bar_;
};

}  // namespace orlisk
