// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include "platform/SettingsStore.h"

namespace orlisk {

// QSettings in INI format in the user's config folder: <application>/<application>.conf,
// one [section] per section.
class QtSettingsStore : public SettingsStore {
 public:
  [[nodiscard]] std::string Read(std::string_view application, std::string_view section,
                                 std::string_view key) const override;
  void Write(std::string_view application, std::string_view section, std::string_view key,
             std::string_view value) override;
  void Remove(std::string_view application, std::string_view section,
              std::string_view key) override;
  [[nodiscard]] std::string ReadFailure(std::string_view application) const override;
  void WriteAll(std::string_view application, std::string_view section,
                const KeyValues& values) override;
};

}  // namespace orlisk
