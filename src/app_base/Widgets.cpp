// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/Widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace orlisk {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect twips) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(twips);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& tooltip, QRect twips) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(tooltip);
  button->setGeometry(twips);
  return button;
}

QRadioButton* MakeOption(QWidget* parent, const char* name, const QString& caption,
                         const QString& tooltip, QRect twips) {
  auto* option = new QRadioButton(caption, parent);
  option->setObjectName(QLatin1String(name));
  option->setToolTip(tooltip);
  option->setGeometry(twips);
  return option;
}

}  // namespace orlisk
