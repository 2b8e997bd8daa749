#include "platform/QtFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace orlisk {

void QtFileDialog::SetFilter(std::string_view filter) {
  // "Text (*.txt)|*.txt|Word Doc (*.doc)|*.doc" in QFileDialog's words:
  // "Text (*.txt);;Word Doc (*.doc)".
  const QStringList parts =
      QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(u'|');
  QStringList choices;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i];
    if (const qsizetype open = label.indexOf(QLatin1String(" (")); open >= 0) {
      label.truncate(open);
    }
    QString patterns = parts[i + 1];
    choices << label + QLatin1String(" (") + patterns.replace(u';', u' ') + QLatin1Char(')');
  }
  filter_ = choices.join(QLatin1String(";;"));
}

void QtFileDialog::ShowOpen() {
  const QString chosen = QFileDialog::getOpenFileName(owner_, QString(), folder_, filter_);
  fileName_ = chosen.toStdString();
  if (!chosen.isEmpty()) {
    folder_ = QFileInfo(chosen).absolutePath();
  }
}

}  // namespace orlisk
