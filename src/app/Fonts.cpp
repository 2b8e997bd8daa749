// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace orlisk {
namespace {

// The families installed here first, each group in its order. For a first family that is
// missing, Qt sorts every installed font by likeness before it tries the next family named;
// the font chosen is the same either way, the first named one that is installed.
QStringList InstalledFirst(const QStringList& families) {
  const QStringList installed = QFontDatabase::families();
  QStringList found, missing;
  for (const QString& family : families) {
    (installed.contains(family, Qt::CaseInsensitive) ? found : missing) << family;
  }
  return found + missing;
}

}  // namespace

QFont MemoFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                    QStringLiteral("Cousine"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(8.25);
  return font;
}

QFont WindowFont() {
  QFont font;
  static const QStringList families =
      InstalledFirst({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("sans-serif")});
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

}  // namespace orlisk
