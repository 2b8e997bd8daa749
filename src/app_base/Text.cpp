// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/Text.h"

namespace orlisk {

TextChanges ChangesIn(const QString& title, const QString& body) {
  return CombinedChanges(SummarizeOrganizerText(TextView(title)).changes,
                         SummarizeOrganizerText(TextView(body)).changes);
}

std::string ChangeWarning(const TextChanges& changes) {
  if (changes.count == 0) {
    return {};
  }
  QString text =
      QStringLiteral(" %1 %2 will change:")
          .arg(changes.count)
          .arg(changes.count == 1 ? QStringLiteral("character") : QStringLiteral("characters"));
  for (const char32_t c : changes.first) {
    text += QLatin1Char(' ');
    if (QChar::isPrint(c) && QChar::category(c) != QChar::Other_Format) {
      text += QString::fromUcs4(&c, 1);
    } else {
      text += QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    }
  }
  return text.toStdString();
}

std::string ChangedReport(std::size_t changed) {
  if (changed == 0) {
    return {};
  }
  return " " + std::to_string(changed) + (changed == 1 ? " character was" : " characters were") +
         " changed";
}

}  // namespace orlisk
