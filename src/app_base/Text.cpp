// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/Text.h"

#include <QStringList>

namespace orlisk {
namespace {

// A character as the warning shows it: itself, or its code where it would not show ("U+200B").
QString Shown(char32_t c) {
  if (QChar::isPrint(c) && QChar::category(c) != QChar::Other_Format) {
    return QString::fromUcs4(&c, 1);
  }
  return QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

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
    text += QLatin1Char(' ') + Shown(c);
  }
  // What each becomes, after the list: " (Α→A θ→th ή→e)".
  QStringList becomes;
  for (const char32_t c : changes.first) {
    const std::string form = OrganizerFormOf(c);
    becomes << Shown(c) + QChar(0x2192) +
                   (form.empty() ? QStringLiteral("(dropped)") : FromOrganizerText(form));
  }
  text += QStringLiteral(" (") + becomes.join(QLatin1Char(' ')) + QLatin1Char(')');
  return text.toStdString();
}

std::string ChangedReport(std::size_t changed) {
  if (changed == 0) {
    return {};
  }
  return " " + ChangedCharactersText(changed);
}

}  // namespace orlisk
