// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/QtText.h"

namespace orlisk {

QString QtFileDialog::QtFilter(std::string_view filter) {
  const QStringList parts = FromUtf8(filter).split(u'|');
  QStringList choices;
  // Pairs of label and patterns; a label without patterns is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i];
    const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
    // Windows labels often name their patterns already ("HTML (*.html;*.htm)"); Qt reads the
    // patterns from the parentheses, so they must be the real ones.
    const qsizetype open = label.indexOf(u'(');
    if (open >= 0) {
      label.truncate(open);
    }
    choices << label.trimmed() + QStringLiteral(" (") + patterns + u')';
  }
  return choices.join(QStringLiteral(";;"));
}

void QtFileDialog::SetFilter(std::string_view filter) {
  filter_ = QtFilter(filter);
}

void QtFileDialog::ShowOpen() {
  const QString chosen = QFileDialog::getOpenFileName(owner_, QString(), folder_, filter_);
  fileName_ = chosen.toStdString();
  if (!chosen.isEmpty()) {
    folder_ = QFileInfo(chosen).absolutePath();
  }
}

void QtFileDialog::ShowFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(owner_, QString(), folder_);
  fileName_ = chosen.toStdString();
  if (!chosen.isEmpty()) {
    folder_ = chosen;
  }
}

}  // namespace orlisk
