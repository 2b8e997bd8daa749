// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtMessageSink.h"

#include <QLabel>
#include <QMessageBox>

#include "platform/QtText.h"

namespace orlisk {

// The messages of one window, shown by the sink that made it.
class QtMessageSink::Owned : public MessageSink {
 public:
  Owned(QtMessageSink& sink, QWidget& window) : sink_(sink), window_(&window) {}
  using MessageSink::ShowMessage;
  void ShowMessage(std::string_view text, std::string_view detail) override {
    sink_.Show(window_, text, detail);
  }
  [[nodiscard]] bool AskYesNo(std::string_view question) override {
    return sink_.Ask(window_, question);
  }

 private:
  QtMessageSink& sink_;
  QPointer<QWidget> window_;
};

std::unique_ptr<MessageSink> QtMessageSink::For(QWidget& window) {
  return std::make_unique<Owned>(*this, window);
}

void QtMessageSink::ShowMessage(std::string_view text, std::string_view detail) {
  Show(owner_, text, detail);
}

bool QtMessageSink::AskYesNo(std::string_view question) {
  return Ask(owner_, question);
}

void QtMessageSink::Show(QWidget* owner, std::string_view text, std::string_view detail) {
  if (silent_) {
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orlisk"), FromUtf8(text), QMessageBox::Ok,
                  owner);
  // Texts may carry what a web page or a file said: never read as markup.
  box.setTextFormat(Qt::PlainText);
  if (!detail.empty()) {
    box.setInformativeText(FromUtf8(detail));
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      label->setTextFormat(Qt::PlainText);
    }
  }
  box.exec();
}

bool QtMessageSink::Ask(QWidget* owner, std::string_view question) {
  if (silent_) {
    return false;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orlisk"), FromUtf8(question),
                  QMessageBox::Yes | QMessageBox::No, owner);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace orlisk
