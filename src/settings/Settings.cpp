// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "settings/Settings.h"

#include <utility>

#include "link/StrNumber.h"

namespace orlisk {

Setting::Setting(std::string_view section, std::string key, std::string_view absent)
    : section_(section), key_(std::move(key)), absent_(absent) {}

std::string Setting::Read(const SettingsStore& settings) const {
  std::string value = settings.Read(SettingsApplication, section_, key_);
  return value.empty() ? std::string(absent_) : value;
}

void Setting::Write(SettingsStore& settings, std::string_view value) const {
  settings.Write(SettingsApplication, section_, key_, value);
}

void Setting::Remove(SettingsStore& settings) const {
  settings.Remove(SettingsApplication, section_, key_);
}

Setting ComPortSetting() {
  return {SettingsSection, "ComPort"};
}

Setting ShowSysTraySetting() {
  return {SettingsSection, "ShowSysTray"};
}

Setting PortDeviceSetting(int port) {
  return {"Ports", "COM" + std::to_string(port)};
}

Setting AddressSetting(int i) {
  return {SettingsSection, "Url" + StrNumber(i)};
}

Setting SyncFolderSetting() {
  return {SettingsSection, "SyncFolder"};
}

}  // namespace orlisk
