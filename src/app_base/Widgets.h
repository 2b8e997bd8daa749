// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Controls as every panel makes them: named with the control's name (so tests find it) and
// placed in twips.
#include <QRect>
#include <QString>
#include <initializer_list>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace orlisk {

// A label named name showing caption at twips (from Twips()).
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect twips);
// A push button named name with caption and tooltip at twips (from Twips()).
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& tooltip, QRect twips);
// An option button named name with caption and tooltip at twips (from Twips()).
QRadioButton* MakeOption(QWidget* parent, const char* name, const QString& caption,
                         const QString& tooltip, QRect twips);

// Tab passes the focus from control to control in the order given, the panel's reading order.
void SetTabOrder(std::initializer_list<QWidget*> controls);
// Tab and Shift+Tab leave box as they leave every other control; Ctrl+Tab types a tab into it.
void TabMovesFocus(QPlainTextEdit* box);

}  // namespace orlisk
