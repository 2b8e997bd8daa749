// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The addresses fetched last, newest first, kept in the settings store under "Url 0" to
// "Url 9".
#include <string>
#include <vector>

#include "platform/SettingsStore.h"

namespace orlisk {

inline constexpr int AddressHistorySize = 10;

// "Url" and the StrNumber of i: "Url 0" .. "Url 9".
[[nodiscard]] std::string AddressKey(int i);

// The stored addresses from Url 0 on; empty values are no entries.
[[nodiscard]] std::vector<std::string> ReadAddressHistory(const SettingsStore& settings);

// Stores the first ten entries under Url 0 onwards; keys past the entries are left alone.
void StoreAddressHistory(SettingsStore& settings, const std::vector<std::string>& entries);

}  // namespace orlisk
