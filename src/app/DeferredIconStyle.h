// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QProxyStyle>

namespace orlisk {

// A style as base is, but for the icon of a menu bar's extension button (the button shown
// only when the menus do not fit the bar; never in the main window, whose size is fixed): it is
// made when first drawn, not as the menu bar is made. Making it reads the style's pictures, and
// the first picture read loads every image format plugin before the window could show.
class DeferredIconStyle : public QProxyStyle {
 public:
  // Takes base over.
  explicit DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Puts the application's style, as it is, under a DeferredIconStyle. Needs a QApplication.
void DeferStyleIcons();

}  // namespace orlisk
