#include "platform/QtMessageSink.h"

#include <QMessageBox>

namespace orlisk {

void QtMessageSink::ShowMessage(std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orlisk"),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, owner_);
  box.exec();
}

}  // namespace orlisk
