// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/PortDeviceRow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "app_base/AppServices.h"
#include "app_base/Text.h"
#include "app_base/Widgets.h"
#include "base/Twips.h"
#include "link/serial/SerialTops.h"

namespace orlisk {
namespace {}  // namespace

PortDeviceRow::PortDeviceRow(SettingsStore& settings, DeviceLister listDevices, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      listDevices_(std::move(listDevices)),
      label_(MakeLabel(this, "PortDeviceLbl", QString(), Twips(0, 60, 1095, 255))),
      box_(new QComboBox(this)) {
  setObjectName(QStringLiteral("PortDeviceRow"));
  box_->setObjectName(QStringLiteral("PortDeviceCombo"));
  box_->setGeometry(Twips(1200, 0, 3255, 315));
  box_->setEditable(true);
  // The list is the devices present; a typed path is stored, not added to it.
  box_->setInsertPolicy(QComboBox::NoInsert);
  // Suggestions must never change what the user typed: paths differ in case and by a digit.
  box_->completer()->setCompletionMode(QCompleter::PopupCompletion);
  box_->completer()->setCaseSensitivity(Qt::CaseSensitive);
  box_->setToolTip(QStringLiteral("Select or type the device this COM port opens"));
  box_->installEventFilter(this);
  box_->lineEdit()->installEventFilter(this);
  // Said as its label, which names the port.
  label_->setBuddy(box_);
  ShowPort(0);
}

void PortDeviceRow::Fill(int port) {
  box_->clear();
  for (const std::string& device : listDevices_()) {
    box_->addItem(FromUtf8(device));
  }
  // By-id names are long: the list may be wider than the box.
  box_->view()->setMinimumWidth(box_->view()->sizeHintForColumn(0) +
                                box_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  ShowPort(port);
}

void PortDeviceRow::ShowPort(int port) {
  port_ = port;
  const bool selected = port >= 1;
  label_->setText(selected ? QStringLiteral("COM%1 device").arg(port)
                           : QStringLiteral("COM device"));
  box_->setAccessibleName(label_->text());
  box_->setEnabled(selected);
  box_->setCurrentIndex(-1);
  box_->setEditText(selected ? FromUtf8(PortDeviceSetting(port).Read(settings_)) : QString());
  box_->lineEdit()->setPlaceholderText(selected ? FromUtf8(DevicePathFor(port, nullptr))
                                                : QString());
}

void PortDeviceRow::StoreDevice() {
  if (port_ < 1) {
    return;
  }
  const std::string device = box_->currentText().toStdString();
  if (device.empty()) {
    PortDeviceSetting(port_).Remove(settings_);
  } else {
    PortDeviceSetting(port_).Write(settings_, device);
  }
}

bool PortDeviceRow::eventFilter(QObject* watched, QEvent* event) {
  // As with the port list: the box's own drop-down and a switch to another window keep the
  // focus in the box.
  if (event->type() == QEvent::FocusOut && !box_->hasFocus()) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      StoreDevice();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orlisk
