// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlisk {

// The program's settings are kept under this application and section (the device of each COM
// port under section "Ports").
inline constexpr const char* SettingsApplication = "Orlisk";
inline constexpr const char* SettingsSection = "Configuration";

// Per-user text values addressed by application, section and key. A missing key reads as
// empty text; a write replaces the value at once, and a removal takes the key away at once.
// Text is UTF-8.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  [[nodiscard]] virtual std::string Read(std::string_view application, std::string_view section,
                                         std::string_view key) const = 0;
  virtual void Write(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view value) = 0;
  virtual void Remove(std::string_view application, std::string_view section,
                      std::string_view key) = 0;
  // Why the application's settings cannot be read, naming where they are kept; empty when
  // they can (also when there are none yet). Every key of unreadable settings reads as empty.
  [[nodiscard]] virtual std::string ReadFailure(std::string_view application) const = 0;
  // Several keys of one section in one go, each replaced as by Write; a store that keeps a
  // file writes it once.
  using KeyValues = std::vector<std::pair<std::string, std::string>>;
  virtual void WriteAll(std::string_view application, std::string_view section,
                        const KeyValues& values) {
    for (const auto& [key, value] : values) {
      Write(application, section, key, value);
    }
  }
};

}  // namespace orlisk
