#pragma once
#include <QPointer>
#include <QStatusBar>

#include "platform/StatusLine.h"

namespace orlisk {

// The main window's status bar showing one simple text across its width.
class QtStatusLine : public StatusLine {
 public:
  void Attach(QStatusBar* bar) { bar_ = bar; }
  void SetText(std::string_view text) override;
  void ShowNow() override;

 private:
  QPointer<QStatusBar> bar_;
};

}  // namespace orlisk
