// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/Widgets.h"

#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include "app_base/Command.h"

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

void SetTabOrder(std::initializer_list<QWidget*> controls) {
  QWidget* before = nullptr;
  for (QWidget* control : controls) {
    if (before != nullptr) {
      QWidget::setTabOrder(before, control);
    }
    before = control;
  }
}

void TabMovesFocus(QPlainTextEdit* box) {
  box->setTabChangesFocus(true);
  auto* typeTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), box);
  typeTab->setObjectName(QStringLiteral("TypeTab"));
  typeTab->setContext(Qt::WidgetShortcut);
  // Typing, as the keys before it: the warnings about the text follow at once.
  ConnectLocal(box, typeTab, &QShortcut::activated,
               [box] { box->insertPlainText(QStringLiteral("\t")); });
}

}  // namespace orlisk
