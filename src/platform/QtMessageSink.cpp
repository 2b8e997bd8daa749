// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtMessageSink.h"

#include <QLabel>
#include <QMessageBox>

#include "platform/QtText.h"

namespace orlisk {

void QtMessageSink::ShowMessage(std::string_view text, std::string_view detail) {
  if (silent_) {
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orlisk"), FromUtf8(text), QMessageBox::Ok,
                  owner_);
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

bool QtMessageSink::AskYesNo(std::string_view question) {
  if (silent_) {
    return false;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orlisk"), FromUtf8(question),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace orlisk
