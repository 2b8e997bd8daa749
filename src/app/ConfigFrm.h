// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QGroupBox>
#include <string>

#include "app_base/WindowState.h"
#include "link/Credentials.h"
#include "platform/SettingsStore.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace orlisk {

class PortDeviceRow;

// The configuration panel: the COM port, the tray option and the organizer's password, and
// below them the device of the selected port. Port, tray option and device are stored at once;
// the password lives only in its box and in the window's credentials, which follow the box.
class ConfigFrm : public QGroupBox {
  Q_OBJECT

 public:
  ConfigFrm(SettingsStore& settings, WindowState& state, Credentials& credentials,
            QWidget* parent = nullptr);

  // The panel's part of opening it: refills the port list, selects the entry of PortNumber
  // (none when it names no entry) and the option of TrayOption, running its handler when
  // the option was not selected yet; reads the serial devices present into the device row.
  void Fill();

  // Handlers.
  void StorePort();  // the port list lost the focus
  void Enable();
  void Disable();
  void ClearPassword();

  // The password as the organizer takes it (8-bit text); empty when none is typed.
  [[nodiscard]] const std::string& Password() const { return credentials_.Password(); }

  QComboBox* ports() const { return comCombo_; }
  QLineEdit* password() const { return password_; }
  PortDeviceRow* deviceRow() const { return deviceRow_; }

 signals:
  // Enable and Disable switch the tray icon here, after TrayOption is set and before the
  // option is saved; the window connects the tray control to it.
  void TrayOptionChanged(bool inTray);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetTrayOption(bool inTray, const char* stored);

  SettingsStore& settings_;
  WindowState& state_;
  Credentials& credentials_;
  QComboBox* comCombo_;
  QRadioButton* enableOpt_;
  QRadioButton* disableOpt_;
  QLineEdit* password_;
  PortDeviceRow* deviceRow_;
};

}  // namespace orlisk
