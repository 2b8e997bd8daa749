// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/ConfigFrm.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>

#include "app/PortDeviceRow.h"
#include "app_base/Command.h"
#include "app_base/Text.h"
#include "app_base/Widgets.h"
#include "base/Twips.h"
#include "link/StrNumber.h"
#include "link/serial/SerialDevices.h"
#include "link/serial/SimulatorLinks.h"
#include "settings/Settings.h"

namespace orlisk {
namespace {

QGroupBox* MakeFrame(QWidget* parent, const QString& caption, QRect twips) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setGeometry(twips);
  return frame;
}

constexpr int PortEntries = 4;
constexpr int PasswordLength = 8;

}  // namespace

ConfigFrm::ConfigFrm(SettingsStore& settings, WindowState& state, Credentials& credentials,
                     QWidget* parent)
    : QGroupBox(QStringLiteral("Configuration"), parent),
      settings_(settings),
      state_(state),
      credentials_(credentials) {
  setObjectName(QStringLiteral("ConfigFrm"));

  QGroupBox* portFrame = MakeFrame(this, QStringLiteral("COM Port"), Twips(240, 360, 1455, 855));
  comCombo_ = new QComboBox(portFrame);
  comCombo_->setObjectName(QStringLiteral("ComCombo"));
  comCombo_->setToolTip(QStringLiteral("Select your com port"));
  comCombo_->setGeometry(Twips(240, 360, 975, 315));
  comCombo_->installEventFilter(this);

  QGroupBox* trayFrame =
      MakeFrame(this, QStringLiteral("System Tray"), Twips(1920, 360, 2655, 855));
  // Auto-exclusive in their frame: selecting one deselects the other. Neither is selected
  // before the first opening.
  enableOpt_ = MakeOption(trayFrame, "EnableOpt", QStringLiteral("Enable"),
                          QStringLiteral("Enable icon in system tray"), Twips(240, 360, 855, 255));
  disableOpt_ =
      MakeOption(trayFrame, "DisableOpt", QStringLiteral("Disable"),
                 QStringLiteral("Disable icon in system tray"), Twips(1440, 360, 975, 255));

  QGroupBox* passwordFrame =
      MakeFrame(this, QStringLiteral("Password"), Twips(240, 1320, 3255, 975));
  password_ = new QLineEdit(passwordFrame);
  password_->setObjectName(QStringLiteral("Password"));
  password_->setToolTip(QStringLiteral("Enter the password here"));
  password_->setGeometry(Twips(240, 360, 1935, 375));
  password_->setMaxLength(PasswordLength);
  password_->setEchoMode(QLineEdit::Password);
  password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
  auto* clear = MakeButton(passwordFrame, "Command9", QStringLiteral("Clear"),
                           QStringLiteral("Clears the password"), Twips(2400, 360, 615, 375));

  // The device of the selected port, in the free row below the "Password" frame (its bottom
  // is at 2295). The list shows the port chosen, stored or not yet: the serial devices, then
  // the links of the simulators running, so that Orlisk can be tried without an organizer.
  deviceRow_ = new PortDeviceRow(
      settings_,
      [] {
        std::vector<std::string> devices = ListSerialDevices();
        for (std::string& link :
             ListSimulatorLinks(SimulatorLinkFolder(std::getenv("XDG_RUNTIME_DIR")))) {
          devices.push_back(std::move(link));
        }
        return devices;
      },
      this);
  deviceRow_->setGeometry(Twips(240, 2400, PortDeviceRow::WidthTwips, PortDeviceRow::HeightTwips));
  ConnectLocal(deviceRow_, comCombo_, &QComboBox::currentIndexChanged,
               [this](int entry) { deviceRow_->ShowPort(entry + 1); });

  // The panel's own choices: none talks to the organizer.
  ConnectLocal(this, enableOpt_, &QRadioButton::clicked, &ConfigFrm::Enable);
  ConnectLocal(this, disableOpt_, &QRadioButton::clicked, &ConfigFrm::Disable);
  ConnectLocal(this, clear, &QPushButton::clicked, &ConfigFrm::ClearPassword);
  // Whatever changes the box (typing, Clear) changes the password the handlers give.
  connect(password_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The organizer matches a password byte for byte: never transliterated, only encoded.
    std::string password = EncodeCp1252(TextView(text));
    credentials_.Take(password);
  });

  // What a screen reader says: each control by what it does.
  comCombo_->setAccessibleName(QStringLiteral("COM port"));
  enableOpt_->setAccessibleName(QStringLiteral("Enable tray icon"));
  disableOpt_->setAccessibleName(QStringLiteral("Disable tray icon"));
  password_->setAccessibleName(QStringLiteral("Password"));
  password_->setAccessibleDescription(QStringLiteral("The Avigo's password, for this run only"));
  clear->setAccessibleName(QStringLiteral("Clear password"));
  // Tab in reading order: port, tray option, password, its Clear, then the device.
  SetTabOrder({comCombo_, enableOpt_, disableOpt_, password_, clear, deviceRow_->box()});
}

bool ConfigFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == comCombo_ && event->type() == QEvent::FocusOut) {
    // The list's own drop-down and a switch to another window keep the focus in the list.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      StorePort();
    }
  }
  return QGroupBox::eventFilter(watched, event);
}

void ConfigFrm::Fill() {
  comCombo_->clear();
  for (int p = 1; p <= PortEntries; ++p) {
    comCombo_->addItem(QString::number(p));
  }
  // A hand-edited port outside 1 to 4 selects nothing, like port 0.
  const int entry = state_.PortNumber - 1;
  comCombo_->setCurrentIndex(entry >= 0 && entry < PortEntries ? entry : -1);
  deviceRow_->Fill(comCombo_->currentIndex() + 1);

  QRadioButton* option = state_.TrayOption ? enableOpt_ : disableOpt_;
  if (!option->isChecked()) {
    option->setChecked(true);
    if (state_.TrayOption) {
      Enable();
    } else {
      Disable();
    }
  }
}

void ConfigFrm::StorePort() {
  state_.PortNumber = static_cast<int16_t>(comCombo_->currentIndex() + 1);
  ComPortSetting().Write(settings_, StrNumber(state_.PortNumber));
}

void ConfigFrm::SetTrayOption(bool inTray, const char* stored) {
  state_.TrayOption = inTray;
  emit TrayOptionChanged(inTray);
  ShowSysTraySetting().Write(settings_, stored);
}

void ConfigFrm::Enable() {
  SetTrayOption(true, "YES");
}

void ConfigFrm::Disable() {
  SetTrayOption(false, "NO");
}

void ConfigFrm::ClearPassword() {
  password_->clear();
}

}  // namespace orlisk
