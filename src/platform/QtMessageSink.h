// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QPointer>
#include <QWidget>

#include "platform/MessageSink.h"

namespace orlisk {

// Modal QMessageBox with no icon, one OK button and the title "Orlisk", owned by the window
// given to Attach (or application-modal before there is one), or by the window a sink made by
// For is for.
class QtMessageSink : public MessageSink {
 public:
  void Attach(QWidget* owner) { owner_ = owner; }
  // From now on no message is shown: the program is ending, and a modal box would hold it up.
  void Silence() { silent_ = true; }
  using MessageSink::ShowMessage;
  void ShowMessage(std::string_view text, std::string_view detail) override;
  [[nodiscard]] bool AskYesNo(std::string_view question) override;
  // Silenced with this sink.
  [[nodiscard]] std::unique_ptr<MessageSink> For(QWidget& window) override;

 private:
  class Owned;
  void Show(QWidget* owner, std::string_view text, std::string_view detail);
  [[nodiscard]] bool Ask(QWidget* owner, std::string_view question);

  QPointer<QWidget> owner_;
  bool silent_ = false;
};

}  // namespace orlisk
