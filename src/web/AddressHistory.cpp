// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "web/AddressHistory.h"

#include <algorithm>

#include "app_base/AppServices.h"
#include "link/StrNumber.h"

namespace orlisk {

std::string AddressKey(int i) {
  return AddressSetting(i).Key();
}

std::vector<std::string> ReadAddressHistory(const SettingsStore& settings) {
  std::vector<std::string> entries;
  for (int i = 0; i < AddressHistorySize; ++i) {
    std::string address = AddressSetting(i).Read(settings);
    if (!address.empty()) {
      entries.push_back(std::move(address));
    }
  }
  return entries;
}

void StoreAddressHistory(SettingsStore& settings, const std::vector<std::string>& entries) {
  const int stored = std::min(static_cast<int>(entries.size()), AddressHistorySize);
  SettingsStore::KeyValues values;
  for (int i = 0; i < stored; ++i) {
    values.emplace_back(AddressKey(i), entries[static_cast<std::size_t>(i)]);
  }
  settings.WriteAll(SettingsApplication, SettingsSection, values);
}

}  // namespace orlisk
