// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"

class QComboBox;
class QLabel;

namespace orlisk {

// The device of the selected COM port, a row of the configuration panel: the label "COMn
// device" and an editable box that offers the serial devices present. The box holds the
// setting Ports/COMn; while that is unset it is empty and shows the default, /dev/ttyS<n-1>,
// greyed. What the box holds is stored when it loses the focus; an empty box removes the key.
class PortDeviceRow : public QWidget {
  Q_OBJECT

 public:
  using DeviceLister = std::function<std::vector<std::string>()>;

  // listDevices gives the devices to offer; the panel reads them each time it opens.
  PortDeviceRow(SettingsStore& settings, DeviceLister listDevices, QWidget* parent = nullptr);

  // The panel opens: reads the devices present into the list and shows port's device.
  void Fill(int port);
  // Shows the device of COM port n (n >= 1); 0 (no port selected) leaves the row disabled.
  void ShowPort(int port);

  // Handler: the box lost the focus.
  void StoreDevice();

  // The device box, where Tab comes to the row.
  [[nodiscard]] QComboBox* box() const { return box_; }

  // Width and height in twips; the panel places the row.
  static constexpr int WidthTwips = 4455;
  static constexpr int HeightTwips = 375;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SettingsStore& settings_;
  DeviceLister listDevices_;
  QLabel* label_;
  QComboBox* box_;
  int port_ = 0;
};

}  // namespace orlisk
