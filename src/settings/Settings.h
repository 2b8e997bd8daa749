// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Every setting of the program, named once: where it is kept and what it reads as when it is
// absent. Panels read and write them through these, never by spelling a key.

#include <string>
#include <string_view>

#include "platform/SettingsStore.h"

namespace orlisk {

class Setting {
 public:
  Setting(std::string_view section, std::string key, std::string_view absent = {});

  // The stored value; absent's value when none is stored (or the settings cannot be read).
  [[nodiscard]] std::string Read(const SettingsStore& settings) const;
  void Write(SettingsStore& settings, std::string_view value) const;
  void Remove(SettingsStore& settings) const;

  [[nodiscard]] std::string_view Section() const { return section_; }
  [[nodiscard]] const std::string& Key() const { return key_; }

 private:
  std::string_view section_;
  std::string key_;
  std::string_view absent_;
};

// The COM ports there are settings for, 1 to this: those the configuration panel offers.
inline constexpr int HighestComPort = 4;

// The COM port (1-4) the organizer is on, as its number; absent: none chosen yet.
[[nodiscard]] Setting ComPortSetting();
// "YES" when the window lives in the tray; absent: it does not.
[[nodiscard]] Setting ShowSysTraySetting();
// The serial device of COM port (1-4); absent: the port's default device.
[[nodiscard]] Setting PortDeviceSetting(int port);
// Entry i of the web panel's address history; absent: no entry.
[[nodiscard]] Setting AddressSetting(int i);
// The folder the window last synced with (UTF-8 path); absent: none chosen yet.
[[nodiscard]] Setting SyncFolderSetting();

}  // namespace orlisk
