// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/DeferredIconStyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyleOption>

#include "app/ProgramIcon.h"

namespace orlisk {

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const {
  if (icon != SP_ToolBarHorizontalExtensionButton) {
    return QProxyStyle::standardIcon(icon, option, widget);
  }
  // The widget may be gone by then; the direction is all the option says of this icon.
  const Qt::LayoutDirection direction =
      option != nullptr ? option->direction : QGuiApplication::layoutDirection();
  return DeferredIcon([base = QPointer<QStyle>(baseStyle()), icon, direction] {
    if (base.isNull()) {
      return QIcon();
    }
    QStyleOption asked;
    asked.direction = direction;
    return base->standardIcon(icon, &asked);
  });
}

void DeferStyleIcons() {
  // The proxy takes the style over as its child, so the application does not delete it.
  QApplication::setStyle(new DeferredIconStyle(QApplication::style()));
}

}  // namespace orlisk
